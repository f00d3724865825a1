// Test module: script components added and found through the generic component calls.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Base : Behaviour {}

    public class Panel : Base {
        public int marker = 7;  // a field initializer, which the host does not run
        public int created;
        public Panel() { Log.Info("Panel: constructor ran"); }
        void OnCreate() {
            created++;
            Log.Info("Panel: OnCreate marker=" + marker + " on " + node.name);
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) {
            Node n = canvas.CreateChild("Holder");
            Panel first = n.AddComponent<Panel>();
            Panel second = n.AddComponent<Panel>();
            Log.Info("added: " + (first != null) + " " + (second != null) + " distinct=" + !ReferenceEquals(first, second));
            Log.Info("lookup gives the first: " + ReferenceEquals(n.GetComponent<Panel>(), first));
            Log.Info("base lookup: " + (n.GetComponent<Base>() == null ? "null" : "found"));
            Log.Info("created counts: " + first.created + " " + second.created);
            Text t = n.AddComponent<Text>();
            t.text = "host text";
            Log.Info("host lookup: " + n.GetComponent<Text>().text);
            Log.Info("none here: " + (canvas.GetComponent<Panel>() == null));
            Node gone = canvas.CreateChild("Gone");
            HostObject.Destroy(gone);
            Log.Info("destroyed node still there this frame: " + (gone != null));
        }
    }
}
