// Test module: an entry method that is not static, which the host cannot call.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class GameStart {
        public void InitGame(Node canvas) { Log.Info("an instance InitGame ran"); }
    }
}
