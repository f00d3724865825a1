// Test module whose entry holds a marker store that the test overwrites, in place, with
// instructions that put the string local into the exception local: well-formed code that mixes
// up types, which the runtime would compile as it stands. Role reads a field of a host type, whose
// read the test turns into a call of that field.
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        static int marker;
        static string role;
        public static void Role() { role = new ChannelRoleData().serverName; }
        public static void InitGame(Node canvas) {
            string text = canvas.name;
            System.Exception error = null;
            marker = 0x5A5A5A5A;
            Log.Info("confused: " + text + (error == null ? "" : error.Message));
        }
    }
}
