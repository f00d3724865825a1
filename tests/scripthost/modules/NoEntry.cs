// Test module without the entry type.
namespace Somewhere.Else {
    public static class GameStart {
        public static void InitGame(object canvas) {}
    }
}
