// Kinds of the engine that this platform does not have, present only so that delegate shapes
// naming them can be declared: the skeletal-animation event with its listener relay, and 3D
// colliders and collisions.
using System;
using System.Collections.Generic;

namespace Hollowmere.Host {
    public sealed class AnimationEvent { public string name; }

    // The events of a skeletal animation, as its listeners receive them (the track's name and the
    // event). Nothing on this platform plays such animations; Fire stands in for the runtime.
    public sealed class AnimationEvents {
        readonly List<Action<string, AnimationEvent>> listeners = new List<Action<string, AnimationEvent>>();
        public void AddListener(Action<string, AnimationEvent> listener) {
            Lists.RequireConverter("AnimationEventListener");
            listeners.Add(listener);
        }
        public void Fire(string track, string eventName) {
            var e = new AnimationEvent { name = eventName };
            foreach (var l in listeners.ToArray()) l(track, e);
        }
    }
    public sealed class Collider {}
    public sealed class Collision {}
}
