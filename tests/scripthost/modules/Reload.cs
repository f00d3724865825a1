// Test module loaded twice: each load leaves a component with a running task, a click listener
// on a host button that outlives the module, and an action queued with the dispatcher.
using System.Collections;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Ticker : Behaviour {
        public string tag;
        int frames;
        void OnFrame() { if (++frames % 4 == 0) Log.Info(tag + " frame"); }
        void OnDestroy() { Log.Info(tag + " OnDestroy"); }
        public IEnumerator Forever() {
            try {
                while (true) yield return null;
            } finally {
                Log.Info(tag + " task finally");
            }
        }
    }

    public static class GameStart {
        public static void InitGame(Node canvas) {
            Node loads = canvas.Find("Loads") ?? canvas.CreateChild("Loads");
            int n = 1;
            while (loads.Find("Load" + n) != null) n++;
            string tag = "Load" + n;
            Ticker t = loads.CreateChild(tag).AddComponent<Ticker>();
            t.tag = tag;
            t.StartTask(t.Forever());
            Button b = loads.GetComponent<Button>() ?? loads.AddComponent<Button>();
            b.AddClickListener(() => Log.Info("clicked by " + tag));
            Network.QueueOnMainThread(() => Log.Info("queued for " + tag), 1f);
            Log.Info(tag + " started");
        }
    }
}
