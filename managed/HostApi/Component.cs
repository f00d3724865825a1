// A host component on a scene node.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>A host component on a scene node (an image, a text, a button, a layout group...): added
    /// with Node.AddComponent&lt;T&gt;(), found with Node.GetComponent&lt;T&gt;(), gone with its node or
    /// with HostObject.Destroy.</summary>
    public class Component : HostObject {
        /// <summary>The node the component is on.</summary>
        public Node node { get { return (Node)NodeOf(handle); } }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern object NodeOf(long h);
    }
}
