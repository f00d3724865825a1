// The dispatcher of the Network component: actions queued for the main thread, at once or
// after a delay in seconds of frame time.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed class Network : Component {
        public static Network _instance { get { return (Network)Instance(); } }
        public static void QueueOnMainThread(Action action) { Queue(action, 0f); }
        public static void QueueOnMainThread(Action action, float time) { Queue(action, time); }
        public static int maxThreads { get { return GetMaxThreads(); } set { SetMaxThreads(value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Instance();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Queue(Action action, float time);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMaxThreads();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxThreads(int value);
    }
}
