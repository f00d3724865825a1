// Test module: async methods on the main thread. Each awaits something different and then makes
// host calls, which only the main thread may make; the test reads the log. HM_ASYNC_URL names a
// file to fetch, HM_ASYNC_SESSION=1 asks for a session request, =2 for one the server leaves
// unanswered before it closes the connection, =3 for an answer whose callback aborts the main
// thread. HM_ASYNC_UNOBSERVED=1 runs only tasks that fail
// with nobody awaiting them.
using System;
using System.Threading;
using System.Threading.Tasks;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public static class GameStart {
        static Node root;

        public static void InitGame(Node canvas) {
            root = canvas;
            if (Environment.GetEnvironmentVariable("HM_ASYNC_UNOBSERVED") == "1") {
                DropFailedTask("dropped in InitGame");
                Log.Info("collected in InitGame");
                DropsLater();
                return;
            }
            Log.Info("context installed " + (SynchronizationContext.Current is MainThreadContext));
            FrameWaits();
            OffThread();
            Fails();
            Transfer();
            Bundle();
            Yields();
            string session = Environment.GetEnvironmentVariable("HM_ASYNC_SESSION");
            if (session == "1") Session();
            if (session == "2") SessionEnds();
            if (session == "3") CallbackAborts();
        }

        static async void DropsLater() {
            await Host.NextFrame();
            await Host.NextFrame();
            DropFailedTask("dropped later");
            Log.Info("collected later");
        }

        // The failed task is made and dropped on a thread of its own, whose stack holds no stale
        // reference to it once the thread has ended; then it is collected and finalized.
        static void DropFailedTask(string what) {
            var maker = new Thread(() => { Task dropped = FailsUnawaited(what); });
            maker.Start();
            maker.Join();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        static async Task FailsUnawaited(string what) {
            await Task.FromResult(0);  // done already: the method goes on at once and fails
            throw new InvalidOperationException(what);
        }

        // A host call proves the main thread: off it, the call raises.
        static string Here() {
            root.CreateChild("made after await");
            return "main " + MainThreadContext.Main.IsMainThread;
        }

        static async void FrameWaits() {
            int frame = Time.frameCount;
            await Host.NextFrame();
            Log.Info("next frame " + (Time.frameCount - frame) + " " + Here());
            float start = Time.time;
            await Host.Delay(500);
            Log.Info("delay waited " + (Time.time - start >= 0.5f) + " " + (Time.time - start < 0.6f) + " " + Here());
            await Host.Delay(0.25f);
            Log.Info("delay in seconds " + Here());
        }

        static async void OffThread() {
            int answer = await Task.Run(() => 6 * 7);
            Log.Info("task run " + answer + " " + Here());
            await Task.Delay(1);
            Log.Info("task delay " + Here());
            // Host waits are made on the main thread, of a number of seconds.
            string offMain = await Task.Run(() => {
                try { Host.NextFrame(); return "made"; } catch (InvalidOperationException e) { return e.Message; }
            });
            Log.Info("off the main thread: " + offMain);
            try { Host.Delay(float.NaN); } catch (ArgumentException e) { Log.Info("no number: " + e.Message); }
        }

        static async void Fails() {
            await Host.NextFrame();
            Here();
            throw new InvalidOperationException("boom after await");
        }

        static async void Transfer() {
            string url = Environment.GetEnvironmentVariable("HM_ASYNC_URL");
            if (string.IsNullOrEmpty(url)) return;
            HttpTransfer t = await HttpTransfer.Get(url);
            Log.Info("transfer " + t.isDone + " '" + t.text + "' " + Here());
            t.Release();
            HttpTransfer refused = await HttpTransfer.Get("http://127.0.0.1:1/nothing");
            Log.Info("refused transfer " + refused.isNetworkError + " " + Here());
            refused.Release();
        }

        static async void Bundle() {
            ResourceBundle b = await ResourceBundle.LoadFromFileAsync(Util.DataPath + "no.bundle");
            Log.Info("bundle " + (b == null) + " " + Here());
        }

        // Task.Yield gives the frame back: ten yields take ten frames, and frames go on meanwhile.
        static async void Yields() {
            int frame = Time.frameCount;
            for (int i = 0; i < 10; i++) await Task.Yield();
            Log.Info("yields took " + (Time.frameCount - frame) + " frames " + Here());
            await Host.Delay(2f);
            Log.Info("still running " + Here());
        }

        static void Session() {
            Network net = Network._instance;
            net.ConnServer(async (code, text) => {
                if (code != 1) return;
                JsonObject r = await net.RequestAsync("chat.echo", JsonObject.Empty.With("t", "hi"));
                Log.Info("session answer " + r["route"] + " " + r["t"] + " " + Here());
            });
        }

        // The answer's callback is a direct call from the host: its abort ends in the call.
        static void CallbackAborts() {
            Network net = Network._instance;
            net.ConnServer(async (code, text) => {
                if (code != 1) return;
                net._requestData("chat.echo", JsonObject.Empty.With("t", "hi"), body => {
                    Log.Info("aborting in an answer's callback");
                    Thread.CurrentThread.Abort();
                });
                await Host.Delay(0.5f);
                Log.Info("frames went on after the callback " + Here());
            });
        }

        static void SessionEnds() {
            Network net = Network._instance;
            net.ConnServer(async (code, text) => {
                if (code != 1) return;
                try {
                    await net.RequestAsync("chat.hold");
                    Log.Info("held request answered");
                } catch (InvalidOperationException e) {
                    Log.Info("held request: " + e.Message + " " + Here());
                }
                // A request made after the end fails the same way instead of waiting for ever.
                try {
                    await net.RequestAsync("chat.late");
                } catch (InvalidOperationException e) {
                    Log.Info("late request: " + e.Message + " " + Here());
                }
            });
        }
    }
}
