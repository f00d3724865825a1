// Test module whose InitGame fails.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static void InitGame(Node canvas) {
            Log.Info("about to fail");
            Fail(canvas);
        }
        static void Fail(Node canvas) {
            throw new System.InvalidOperationException("the module broke on " + canvas.name);
        }
        public static void SDKLogin() { throw new System.Exception("login broke"); }
    }
}
