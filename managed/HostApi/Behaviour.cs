// The base of script components. The host creates them through Node.AddComponent<T>() without
// running their constructor, then calls their OnCreate; OnFirstRun and OnFrame follow while the
// node is active, OnDestroy when the component goes. Each of the four is optional.
namespace Hollowmere.Host {
    /// <summary>The base of script components. Derive from it and add the component with
    /// Node.AddComponent&lt;T&gt;(): the host creates it without running its constructor (set fields in
    /// OnCreate), then calls OnCreate; OnFirstRun and OnFrame follow while the node is active (once a
    /// frame, on the main thread), OnDestroy when the component or its node goes. Each of the four is
    /// optional and is found by its exact name.</summary>
    public abstract class Behaviour {
        internal long adaptor;  // the host component that carries this object
        /// <summary>The node this component is on (null once it has been destroyed).</summary>
        public Node node { get { return (Node)Component.NodeOf(adaptor); } }

        /// <summary>Runs the iterator as a stepwise task of this component: it advances once a frame while
        /// the node is active and ends with the component. It may yield null (the next frame), a
        /// WaitSeconds (seconds of frame time), an EndOfFrame, or another iterator (run to its end
        /// first).</summary>
        /// <param name="routine">The iterator, usually from a method that yields.</param>
        /// <returns>The task's number for StopTask.</returns>
        /// <exception cref="T:System.NullReferenceException">The component is gone or the routine is
        /// null.</exception>
        public long StartTask(System.Collections.IEnumerator routine) { return TaskCalls.StartTask(adaptor, routine); }
        /// <summary>Ends a task started by StartTask before its next step. A number that is not a running
        /// task of this component is ignored.</summary>
        /// <param name="task">The number StartTask returned.</param>
        public void StopTask(long task) { TaskCalls.StopTask(adaptor, task); }
    }
}

namespace Hollowmere.Host {
    using System.Collections;
    using System.Runtime.CompilerServices;

    /// <summary>Yielded by a stepwise task: waits seconds of frame time (the virtual clock in tests).
    /// Yielding null waits one frame instead; yielding another iterator runs it and waits for its
    /// end.</summary>
    public sealed class WaitSeconds {
        /// <summary>How long the task waits, in seconds of frame time (0 or less: the next
        /// frame).</summary>
        public float seconds;
        /// <summary>A wait of this many seconds of frame time.</summary>
        /// <exception cref="T:System.ArgumentException">seconds is not a number.</exception>
        public WaitSeconds(float seconds) {
            if (float.IsNaN(seconds)) throw new System.ArgumentException("WaitSeconds: the number of seconds is not a number");
            this.seconds = seconds;
        }
    }
    /// <summary>Yielded by a stepwise task: resumes it at the end of this frame, after the frame's other
    /// updates and before drawing.</summary>
    public sealed class EndOfFrame {}

    static class TaskCalls {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern long StartTask(long adaptor, IEnumerator routine);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void StopTask(long adaptor, long task);
    }
}
