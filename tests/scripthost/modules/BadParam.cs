// Test module whose InitGame does not take a scene node.
namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static void InitGame(string canvas) {}
    }
}
