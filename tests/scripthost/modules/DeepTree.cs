// Test module: 200,000 nodes nested in one chain from InitGame, each the child of the one before
// (the second half moved there with SetParent); then found, hidden at the top and destroyed.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Watcher : Behaviour {
        public Node top;
        int frames;
        void OnFrame() {
            frames++;
            if (frames == 2) {
                Node deepest = Node.FindNamed("Deepest");
                Log.Info("deepest found: " + (deepest != null) + ", active: " + deepest.activeInHierarchy +
                         ", x: " + deepest.position.x);
                top.SetActive(false);
                Log.Info("hidden at the top, deepest active: " + deepest.activeInHierarchy);
                HostObject.Destroy(top);
            } else if (frames == 3) {
                Log.Info("deep tree gone: " + (Node.FindNamed("Deepest") == null));
            }
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) {
            Node top = canvas.CreateChild("Top");
            Node n = top;
            for (int i = 1; i < 100000; i++) n = n.CreateChild("Level");
            for (int i = 100000; i < 200000; i++) {
                Node next = canvas.CreateChild(i == 199999 ? "Deepest" : "Level");
                next.SetParent(n, false);
                n = next;
            }
            int depth = 0;
            for (Node up = n; up != null && up != canvas; up = up.parent) depth++;
            Log.Info("deep tree built, " + depth + " levels");
            canvas.CreateChild("Watch").AddComponent<Watcher>().top = top;
        }
    }
}
