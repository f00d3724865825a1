// The base of script components. The host creates them through Node.AddComponent<T>() without
// running their constructor, then calls their OnCreate; OnFirstRun and OnFrame follow while the
// node is active, OnDestroy when the component goes. Each of the four is optional.
namespace Hollowmere.Host {
    public abstract class Behaviour {
        internal long adaptor;  // the host component that carries this object
        public Node node { get { return (Node)Component.NodeOf(adaptor); } }
    }
}
