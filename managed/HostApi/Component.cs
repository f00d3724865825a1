// A host component on a scene node.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public class Component : HostObject {
        public Node node { get { return (Node)NodeOf(handle); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern object NodeOf(long h);
    }
}
