// Test module: handing the host a delegate, which needs its shape registered.
using System;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        public static void InitGame(Node canvas) {
            Button b = canvas.CreateChild("b").AddComponent<Button>();
            try {
                b.AddClickListener(() => Log.Info("clicked"));
                Log.Info("listener added");
            } catch (InvalidOperationException e) {
                Log.Info("refused: " + e.Message);
            }
        }
    }
}
