// `async` and `await` in script code. The main thread's synchronization context is the host's:
// what is posted to it (the rest of an async method after an `await` started on the main thread)
// runs on the main thread between frames, where host calls are allowed, under the same time limit
// as every other call into script code. A failure there is logged like any script failure and the
// client goes on. Host.Delay and Host.NextFrame wait on the frame clock; the host's own operations
// (HTTP transfers, bundle loads, session requests) can be awaited and resume on the main thread.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Threading;
using System.Threading.Tasks;

namespace Hollowmere.Host {
    /// <summary>The main thread's synchronization context, which the host installs before
    /// InitGame: an await started on the main thread resumes through it, on the main thread, in a
    /// later frame. Post may be called from any thread.</summary>
    public sealed class MainThreadContext : SynchronizationContext {
        struct Posted {
            public SendOrPostCallback callback;
            public object state;
        }

        // A wait on the frame clock or on a condition, completed by RunPending.
        sealed class Pending {
            public double due = double.NaN;  // frame time, for a delay
            public long frame = -1;          // completed in a later frame than this, for NextFrame
            public Func<bool> ready;         // checked once a frame, for a host operation
            public TaskCompletionSource<bool> done =
                new TaskCompletionSource<bool>(TaskCreationOptions.RunContinuationsAsynchronously);
        }

        static MainThreadContext instance;
        readonly object gate = new object();
        // Both made when first needed: the host installs the context before InitGame, and a
        // module that has not awaited anything yet need not wait for their making.
        Queue<Posted> posted;
        List<Pending> waits;

        /// <summary>The context of the main thread (null before the host has installed it).</summary>
        public static MainThreadContext Main { get { return instance; } }

        /// <summary>Whether the calling thread is the main thread, where host calls are allowed.</summary>
        public bool IsMainThread { get { return OnMainThread(); } }

        /// <summary>Queues the callback to run on the main thread in the next pass (once a frame).</summary>
        public override void Post(SendOrPostCallback d, object state) {
            if (d == null) throw new ArgumentNullException("d");
            lock (gate) {
                if (posted == null) posted = new Queue<Posted>();
                posted.Enqueue(new Posted { callback = d, state = state });
            }
        }

        /// <summary>On the main thread the callback runs at once; another thread waits until the
        /// main thread has run it (a main thread that waits for that thread would wait for ever:
        /// post instead).</summary>
        public override void Send(SendOrPostCallback d, object state) {
            if (d == null) throw new ArgumentNullException("d");
            if (IsMainThread) {
                d(state);
                return;
            }
            Exception failure = null;
            using (var ran = new ManualResetEventSlim(false)) {
                Post(s => {
                    try { d(s); } catch (Exception e) { failure = e; } finally { ran.Set(); }
                }, state);
                ran.Wait();
            }
            if (failure != null) throw new InvalidOperationException("a callback sent to the main thread failed", failure);
        }

        /// <summary>The one main-thread context (a copy would be another queue).</summary>
        public override SynchronizationContext CreateCopy() { return this; }

        static Task Add(Pending w) {
            MainThreadContext c = RequireMain();
            if (c.waits == null) c.waits = new List<Pending>();
            c.waits.Add(w);
            return w.done.Task;
        }

        static MainThreadContext RequireMain() {
            MainThreadContext c = instance;
            if (c == null || !c.IsMainThread)
                throw new InvalidOperationException("Host waits are made on the main thread (after an await that resumed there)");
            return c;
        }

        internal static Task Delay(double seconds) {
            if (double.IsNaN(seconds)) throw new ArgumentException("Host.Delay: the number of seconds is not a number");
            RequireMain();
            return Add(new Pending { due = Now() + Math.Max(0, seconds) });
        }
        internal static Task NextFrame() {
            RequireMain();
            return Add(new Pending { frame = Frame() });
        }
        internal static Task Until(Func<bool> ready) { return Add(new Pending { ready = ready }); }

        // Made by the host on the main thread before the module's first code runs.
        static void Install() {
            instance = new MainThreadContext();
            SetSynchronizationContext(instance);
        }

        static int watchingUnobserved;
        // A faulted task that nobody awaited is reported when it is collected (never later than
        // that: the runtime would otherwise say nothing). Its finalizer reports it, so the host
        // subscribes before the domain's first finalizer runs or once the module's entry has run,
        // whichever comes first, on that thread.
        static void WatchUnobservedTasks() {
            if (Interlocked.Exchange(ref watchingUnobserved, 1) != 0) return;
            TaskScheduler.UnobservedTaskException += (sender, e) => {
                e.SetObserved();
                foreach (Exception inner in e.Exception.InnerExceptions) ReportFailure(inner, "(a task nobody awaited)");
            };
        }

        // Once a frame, on the main thread: the waits that are over complete, then what was posted
        // before this pass runs, in order. What those callbacks post runs in the next frame, so a
        // loop that awaits Task.Yield gives each frame its turn. A callback that the time limit
        // interrupts is dropped; the ones after it run in the next frame.
        static void RunPending(double now, long frame) {
            MainThreadContext c = instance;
            if (c == null) return;
            if (SynchronizationContext.Current != c) SetSynchronizationContext(c);
            c.CompleteWaits(now, frame);
            int count;
            lock (c.gate) count = c.posted == null ? 0 : c.posted.Count;
            for (; count > 0; count--) {
                Posted p;
                lock (c.gate) {
                    if (c.posted == null || c.posted.Count == 0) break;
                    p = c.posted.Dequeue();
                }
                try {
                    p.callback(p.state);
                } catch (ThreadAbortException e) {
                    ReportFailure(e, "(after an await)");  // the host ends the abort once this call is over
                    throw;
                } catch (Exception e) {
                    ReportFailure(e, "(after an await)");
                }
            }
        }

        void CompleteWaits(double now, long frame) {
            if (waits == null || waits.Count == 0) return;
            List<Pending> due = waits;
            waits = new List<Pending>();
            int i = 0;
            try {
                for (; i < due.Count; i++) {
                    Pending w = due[i];
                    bool over;
                    if (w.ready != null) {
                        try {
                            over = w.ready();
                        } catch (ThreadAbortException) {
                            throw;
                        } catch (Exception e) {
                            w.done.TrySetException(e);
                            continue;
                        }
                    } else if (w.frame >= 0) {
                        over = frame > w.frame;
                    } else {
                        over = now >= w.due;
                    }
                    if (over) w.done.TrySetResult(true); else waits.Add(w);
                }
            } finally {
                // An interrupted check drops its wait; the unchecked ones wait on.
                for (int j = i + 1; j < due.Count; j++) waits.Add(due[j]);
            }
        }

        // "Namespace.Class.Method" of the script method that failed: the first line of its stack
        // (the rethrow after an await is not the place it failed; the runtime names an async
        // method's body after the method it was written as).
        static void ReportFailure(Exception e, string how) {
            string where = null;
            string trace = e.StackTrace;
            if (trace != null) {
                foreach (string line in trace.Split('\n')) {
                    string l = line.Trim();
                    if (!l.StartsWith("at ")) continue;
                    l = l.Substring(3);
                    int end = l.IndexOf(" (");
                    where = end > 0 ? l.Substring(0, end) : l;
                    break;
                }
            }
            if (where == null && e.TargetSite != null && e.TargetSite.DeclaringType != null)
                where = e.TargetSite.DeclaringType.FullName + "." + e.TargetSite.Name;
            Report((where ?? "an async continuation") + " " + how, e.ToString());
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern double Now();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern long Frame();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Report(string where, string description);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool OnMainThread();
    }

    /// <summary>Waits on the frame clock (the virtual clock in tests), for await on the main
    /// thread. Each is made on the main thread.</summary>
    public static class Host {
        /// <summary>Completes in the first frame whose time is at least the given milliseconds of
        /// frame time later (a negative time: the next frame). Task.Delay waits real time instead;
        /// after it, too, an await started on the main thread resumes there.</summary>
        public static Task Delay(int milliseconds) { return MainThreadContext.Delay(milliseconds / 1000.0); }
        /// <summary>As Delay(milliseconds), in seconds of frame time.</summary>
        public static Task Delay(float seconds) { return MainThreadContext.Delay(seconds); }
        /// <summary>Completes in the next frame.</summary>
        public static Task NextFrame() { return MainThreadContext.NextFrame(); }
        /// <summary>Completes in the first frame in which the condition holds (checked once a
        /// frame on the main thread); a condition that throws fails the task with its exception.</summary>
        public static Task WaitUntil(Func<bool> condition) {
            if (condition == null) throw new ArgumentNullException("condition");
            return MainThreadContext.Until(condition);
        }
        // A host operation as a task: done in the first frame in which it is ready, with its result.
        internal static Task<T> WhenReady<T>(Func<bool> ready, Func<T> result) {
            var t = new TaskCompletionSource<T>(TaskCreationOptions.RunContinuationsAsynchronously);
            MainThreadContext.Until(() => {
                try {
                    if (!ready()) return false;
                    t.TrySetResult(result());
                } catch (ThreadAbortException) {
                    throw;
                } catch (Exception e) {
                    t.TrySetException(e);
                }
                return true;
            });
            return t.Task;
        }
    }
}
