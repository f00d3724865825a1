// Kinds of the engine that this platform does not have, present only so that delegate shapes
// naming them can be declared: the skeletal-animation event, and 3D colliders and collisions.
namespace Hollowmere.Host {
    public sealed class AnimationEvent { public string name; }
    public sealed class Collider {}
    public sealed class Collision {}
}
