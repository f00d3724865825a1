// The base of every host object that script code holds (scene nodes, host components): it
// carries the host's handle, and a handle whose object has been destroyed compares equal to
// null, so a kept reference to a destroyed node reads as null.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public class HostObject {
        internal long handle;

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool Alive(long handle);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void DestroyHandle(long handle);

        static bool IsNull(HostObject o) { return ReferenceEquals(o, null) || !Alive(o.handle); }

        // Destroyed at the end of the frame.
        public static void Destroy(HostObject o) { if (!IsNull(o)) DestroyHandle(o.handle); }

        public static bool operator ==(HostObject a, HostObject b) {
            bool an = IsNull(a), bn = IsNull(b);
            if (an || bn) return an && bn;
            return a.handle == b.handle;
        }
        public static bool operator !=(HostObject a, HostObject b) { return !(a == b); }
        public static implicit operator bool(HostObject o) { return !IsNull(o); }
        public override bool Equals(object o) { return (o as HostObject) == this; }
        public override int GetHashCode() { return handle.GetHashCode(); }
    }
}
