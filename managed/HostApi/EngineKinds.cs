// Kinds of the engine that this platform does not have, present only so that delegate shapes
// naming them can be declared: the skeletal-animation event with its listener relay, and 3D
// colliders and collisions.
using System;
using System.Collections.Generic;

namespace Hollowmere.Host {
    /// <summary>An event of a skeletal animation (a kind this platform does not have, present so that
    /// delegate shapes naming it can be declared).</summary>
    public sealed class AnimationEvent {
        /// <summary>The event's name.</summary>
        public string name;
    }

    /// <summary>The events of a skeletal animation, as its listeners receive them (the track's name and the
    /// event). Nothing on this platform plays such animations; Fire stands in for the runtime.</summary>
    public sealed class AnimationEvents {
        readonly List<Action<string, AnimationEvent>> listeners = new List<Action<string, AnimationEvent>>();
        /// <summary>Adds a listener of the events.</summary>
        /// <param name="listener">Called with the track's name and the event.</param>
        /// <exception cref="T:System.InvalidOperationException">The module has not registered the
        /// AnimationEventListener converter.</exception>
        public void AddListener(Action<string, AnimationEvent> listener) {
            Lists.RequireConverter("AnimationEventListener");
            listeners.Add(listener);
        }
        /// <summary>Calls every listener with an event, as a playing animation would.</summary>
        /// <param name="track">The track's name.</param>
        /// <param name="eventName">The event's name.</param>
        public void Fire(string track, string eventName) {
            var e = new AnimationEvent { name = eventName };
            foreach (var l in listeners.ToArray()) l(track, e);
        }
    }
    /// <summary>A 3D collider, which this platform only names (there is no 3D physics).</summary>
    public sealed class Collider {}
    /// <summary>A 3D collision, which this platform only names.</summary>
    public sealed class Collision {}
}
