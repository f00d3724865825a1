// Test module built with unsafe code, which declares itself not verifiable: it is still loaded.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static unsafe void InitGame(Node canvas) {
            int* numbers = stackalloc int[4];
            for (int i = 0; i < 4; ++i) numbers[i] = i * i;
            Log.Info("unsafe: " + numbers[3]);
        }
    }
}
