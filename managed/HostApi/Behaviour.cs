// The base of script components. The host creates them through Node.AddComponent<T>() without
// running their constructor, then calls their OnCreate; OnFirstRun and OnFrame follow while the
// node is active, OnDestroy when the component goes. Each of the four is optional.
namespace Hollowmere.Host {
    public abstract class Behaviour {
        internal long adaptor;  // the host component that carries this object
        public Node node { get { return (Node)Component.NodeOf(adaptor); } }

        // Runs the iterator as a stepwise task of this component; returns its handle.
        public long StartTask(System.Collections.IEnumerator routine) { return TaskCalls.StartTask(adaptor, routine); }
        public void StopTask(long task) { TaskCalls.StopTask(adaptor, task); }
    }
}

namespace Hollowmere.Host {
    using System.Collections;
    using System.Runtime.CompilerServices;

    // Waits that a script iterator may yield: seconds of frame time, or the end of the frame.
    // Yielding null waits one frame; yielding another iterator runs it and waits for its end.
    public sealed class WaitSeconds {
        public float seconds;
        public WaitSeconds(float seconds) {
            if (float.IsNaN(seconds)) throw new System.ArgumentException("WaitSeconds: the number of seconds is not a number");
            this.seconds = seconds;
        }
    }
    public sealed class EndOfFrame {}

    static class TaskCalls {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern long StartTask(long adaptor, IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void StopTask(long adaptor, long task);
    }
}
