// Test module: a per-frame method and a timed action that fail every time, deep in a call chain.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Failing : Behaviour {
        void OnCreate() { InvokeTool.InvokeRepeat(this, () => Deep(50), 0f, 0.5f); }
        void OnFrame() { Deep(300); }
        static void Deep(int n) {
            if (n == 0) throw new System.InvalidOperationException("the frame broke");
            Deep(n - 1);
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) { canvas.CreateChild("Failing").AddComponent<Failing>(); }
    }
}
