// Test module: many nodes made and destroyed by script code, a few thousand a frame.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Churner : Behaviour {
        int made;
        Node kept;
        void OnFrame() {
            if (made >= 200000) return;
            for (int i = 0; i < 2000; i++) {
                Node n = node.CreateChild("c");
                if (made == 0) kept = n;
                HostObject.Destroy(n);
                made++;
            }
            if (made >= 200000) Log.Info("churned " + made + ", the first reads null: " + (kept == null));
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) { canvas.CreateChild("Churn").AddComponent<Churner>(); }
    }
}
