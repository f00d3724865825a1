// Test module: misbehaviour at run time, chosen by the environment variable HM_MISBEHAVE. Each way
// is one a module could ship: a call that never returns, allocation without end, host calls from
// other threads, failures on threads of its own and in finalizers, a failure whose text changes
// every frame, a text set on a destroyed node, a wait of no number of seconds, an async method that
// spins after an await, the main thread aborted from script code (in each kind of call the host
// makes, in a finally, in a component's OnCreate inside InitGame) and an exception from a finally.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;
using System.Threading.Tasks;
using Hollowmere.Host;

namespace Hollowmere_HotFix.Game {
    public class Ticker : Behaviour {
        public static string mode;
        public static readonly Queue<string> seen = new Queue<string>();
        public static void Note(string s) { lock (seen) seen.Enqueue(s); }
        int frames;

        void OnFrame() {
            ++frames;
            lock (seen) while (seen.Count > 0) Log.Info(seen.Dequeue());
            if (frames % 10 == 0) Log.Info("frame " + frames);
            if (mode == "spin-frame" && frames == 5) { Log.Info("spinning in OnFrame"); while (true) {} }
            if (mode == "spin-frame-catch" && frames == 5) {
                Log.Info("spinning in OnFrame");
                while (true) { try { while (true) {} } catch (Exception) {} }
            }
            if (mode == "messages") throw new InvalidOperationException("failure number " + frames);
            if (mode == "abort-frame" && frames == 5) { Log.Info("aborting in OnFrame"); Thread.CurrentThread.Abort(); }
            if (mode == "abort-finally" && frames == 5) {
                try { Log.Info("aborting in a finally"); } finally { Thread.CurrentThread.Abort(); }
            }
            if (mode == "throw-finally" && frames == 5) {
                try { throw new InvalidOperationException("first"); } finally { throw new InvalidOperationException("from a finally"); }
            }
        }

        void OnDestroy() {
            if (mode == "abort-destroy") { Log.Info("aborting in OnDestroy"); Thread.CurrentThread.Abort(); }
        }
    }

    public class AbortsOnCreate : Behaviour {
        void OnCreate() { Log.Info("aborting in OnCreate"); Thread.CurrentThread.Abort(); }
    }

    class Throwing {
        ~Throwing() { throw new InvalidOperationException("a finalizer broke"); }
    }

    public static class GameStart {
        static void Probe(string who, Node canvas) {
            try { canvas.CreateChild("from " + who); Ticker.Note(who + ": CreateChild passed"); }
            catch (InvalidOperationException e) { Ticker.Note(who + ": " + e.Message); }
            try { Log.Info(who + " logs"); Ticker.Note(who + ": Log.Info passed"); }
            catch (InvalidOperationException e) { Ticker.Note(who + ": " + e.Message); }
            try { HostObject.Destroy(canvas); Ticker.Note(who + ": Destroy passed"); }
            catch (InvalidOperationException e) { Ticker.Note(who + ": " + e.Message); }
        }

        static IEnumerator NoNumber() {
            Log.Info("waiting NaN seconds");
            yield return new WaitSeconds(float.NaN);
            Log.Info("the NaN wait ended");
        }

        public static void InitGame(Node canvas) {
            string mode = Environment.GetEnvironmentVariable("HM_MISBEHAVE") ?? "";
            Ticker.mode = mode;
            Log.Info("misbehaving: " + mode);
            var ticker = canvas.CreateChild("Ticker").AddComponent<Ticker>();
            switch (mode) {
                case "spin-init":
                    while (true) {}
                case "alloc": {
                    var kept = new List<byte[]>();
                    try {
                        while (true) kept.Add(new byte[16 << 20]);
                    } catch (OutOfMemoryException) {
                        int n = kept.Count;
                        kept = null;
                        Log.Info("caught OutOfMemoryException after " + n + " blocks");
                    }
                    break;
                }
                case "alloc-small": {
                    var kept = new List<object>();
                    try {
                        while (true) kept.Add(new object[64]);
                    } catch (OutOfMemoryException) {
                        kept = null;
                        Log.Info("caught OutOfMemoryException");
                    }
                    break;
                }
                case "threads": {
                    var t = new Thread(() => Probe("thread", canvas));
                    t.Start();
                    t.Join();
                    Task.Run(() => Probe("task", canvas)).Wait();
                    var done = new ManualResetEvent(false);
                    ThreadPool.QueueUserWorkItem(_ => { Probe("pool", canvas); done.Set(); });
                    done.WaitOne();
                    break;
                }
                case "thread-throws":
                    new Thread(() => { throw new InvalidOperationException("a script thread broke"); }).Start();
                    break;
                case "pool-throws":
                    ThreadPool.QueueUserWorkItem(_ => { throw new InvalidOperationException("a pool item broke"); });
                    break;
                case "finalizer-throws":
                    for (int i = 0; i < 3; ++i) new Throwing();
                    GC.Collect();
                    break;
                case "destroyed-text": {
                    var text = canvas.CreateChild("label").AddComponent<Text>();
                    HostObject.Destroy(text.node);
                    ticker.StartTask(SetLater(text));
                    break;
                }
                case "nan-wait":
                    ticker.StartTask(NoNumber());
                    break;
                case "abort-init":
                    Log.Info("aborting in InitGame");
                    Thread.CurrentThread.Abort();
                    break;
                case "abort-create":
                    ticker.StartTask(SpinLater());
                    canvas.CreateChild("Aborting").AddComponent<AbortsOnCreate>();
                    break;
                case "abort-task":
                    ticker.StartTask(AbortLater());
                    break;
                case "abort-await":
                    AbortAfterAwait();
                    break;
                case "spin-await":
                    SpinAfterAwait();
                    GoOnAfterAwait();
                    break;
            }
            Log.Info("InitGame returned");
        }

        static async void SpinAfterAwait() {
            await Host.NextFrame();
            Log.Info("spinning after an await");
            while (true) {}
        }

        static IEnumerator AbortLater() {
            yield return null;
            Log.Info("aborting in a task");
            Thread.CurrentThread.Abort();
        }

        static IEnumerator SpinLater() {
            yield return null;
            Log.Info("spinning in a task");
            while (true) {}
        }

        static async void AbortAfterAwait() {
            await Host.NextFrame();
            Log.Info("aborting after an await");
            Thread.CurrentThread.Abort();
        }

        static async void GoOnAfterAwait() {
            await Host.NextFrame();
            await Host.Delay(100);
            Log.Info("the continuations go on");
        }

        static IEnumerator SetLater(Text text) {
            yield return null;
            yield return null;
            try { text.text = "late"; Log.Info("text set on a destroyed node"); }
            catch (NullReferenceException) { Log.Info("the destroyed text raised"); }
        }
    }
}
