// Test module for the live reload, built twice: as build A and, with -define:SECOND, as build B.
// Each start leaves what a module leaves: a screen of its own under the canvas with a component
// whose task and timed repetition run on, a component and a tween on nodes of the start scene, a
// click listener, an action queued with the dispatcher for later, an await that resumes later,
// and a count of its starts in a static field.
using System.Collections;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Ticker : Behaviour {
        public string build;
        int frames;
        void OnFrame() { if (++frames % 4 == 0) Log.Info(build + " frame"); }
        void OnDestroy() { Log.Info(build + " OnDestroy"); }
        public IEnumerator Forever() {
            try {
                while (true) {
                    yield return new WaitSeconds(0.5f);
                    Log.Info(build + " task");
                }
            } finally {
                Log.Info(build + " task finally");
            }
        }
    }

    public static class GameStart {
#if SECOND
        const string Build = "B";
#else
        const string Build = "A";
#endif
        static int starts;

        public static void InitGame(Node canvas) {
            starts++;
            int children = canvas.childCount;
            Node screen = canvas.CreateChild("Screen" + Build);
            screen.AddComponent<Text>().text = "build " + Build;
            Ticker t = screen.AddComponent<Ticker>();
            t.build = Build;
            t.StartTask(t.Forever());
            InvokeTool.InvokeRepeat(t, () => Log.Info(Build + " repeat"), 0.5f, 0.5f);
            // On nodes of the start scene: a button that the test clicks, and a slow tween.
            Button b = canvas.Find("UIManage").AddComponent<Button>();
            b.AddClickListener(() => Log.Info("clicked " + Build));
            Tween.Move(canvas.Find("SceneManage"), new Vector3(100, 0, 0), 3f, Ease.Linear, () => Log.Info("tween done " + Build));
            Network.QueueOnMainThread(() => Log.Info("queued for " + Build), 2f);
            Later();
            Log.Info("InitGame " + Build + ": start " + starts + ", canvas children " + children);
        }

        static async void Later() {
            await Host.Delay(2f);
            Log.Info("awaited " + Build);
        }
    }
}
