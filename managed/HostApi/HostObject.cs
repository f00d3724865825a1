// The base of every host object that script code holds (scene nodes, host components): it
// carries the host's handle, and a handle whose object has been destroyed compares equal to
// null, so a kept reference to a destroyed node reads as null.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>The base of every host object that script code holds (scene nodes, host components). A
    /// reference to an object that has been destroyed compares equal to null and converts to false, so a
    /// kept reference to a destroyed node reads as null.</summary>
    public class HostObject {
        internal long handle;

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool Alive(long handle);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void DestroyHandle(long handle);

        static bool IsNull(HostObject o) { return ReferenceEquals(o, null) || !Alive(o.handle); }

        /// <summary>Destroys a node (with its children and components) or a component at the end of the
        /// frame; until then it is still there. Null or an object already destroyed is ignored.</summary>
        /// <param name="o">The node or component.</param>
        public static void Destroy(HostObject o) { if (!IsNull(o)) DestroyHandle(o.handle); }

        /// <summary>Whether both are the same host object, or both are null or destroyed.</summary>
        public static bool operator ==(HostObject a, HostObject b) {
            bool an = IsNull(a), bn = IsNull(b);
            if (an || bn) return an && bn;
            return a.handle == b.handle;
        }
        /// <summary>Whether they are not the same living object (see ==).</summary>
        public static bool operator !=(HostObject a, HostObject b) { return !(a == b); }
        /// <summary>Whether the object is there: false for null and for a destroyed object.</summary>
        public static implicit operator bool(HostObject o) { return !IsNull(o); }
        /// <summary>Whether <paramref name="o"/> is the same host object (see ==).</summary>
        public override bool Equals(object o) { return (o as HostObject) == this; }
        /// <summary>A hash of the host's handle, consistent with Equals.</summary>
        public override int GetHashCode() { return handle.GetHashCode(); }
    }
}
