// Test module built against another host API: it calls a host member and uses a host type that
// this host lacks.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static void InitGame(Node canvas) {
            try {
                Shout();
            } catch (System.Exception e) {
                Log.Info("mismatch: " + e.GetType().Name);
            }
            Drum();
        }
        static void Shout() { Log.Shout("loud"); }
        static void Drum() { new Drum().Beat(); }
    }
}
