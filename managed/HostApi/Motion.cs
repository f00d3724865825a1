// Tweens: a value of a scene node carried to an end over a time along an easing curve, on the
// frame clock. Position, scale, rotation (to an angle, or turned by one), the colour or alpha of
// the node's drawn element and the fill amount of its image. A tween is a component of its node:
// it ends with the node, calls its completion once it has set the end value, and can be
// cancelled. Starting a tween of a value another tween of the node is moving ends that one.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>The easing curves of a tween: how its value moves from start to end over its time. In
    /// starts slowly, Out ends slowly, InOut does both.</summary>
    public enum Ease {
        /// <summary>At an even pace.</summary>
        Linear = 0,
        /// <summary>Quadratic, starting slowly.</summary>
        QuadIn,
        /// <summary>Quadratic, ending slowly.</summary>
        QuadOut,
        /// <summary>Quadratic, both.</summary>
        QuadInOut,
        /// <summary>Cubic, starting slowly.</summary>
        CubicIn,
        /// <summary>Cubic, ending slowly.</summary>
        CubicOut,
        /// <summary>Cubic, both.</summary>
        CubicInOut,
        /// <summary>Along a sine, starting slowly.</summary>
        SineIn,
        /// <summary>Along a sine, ending slowly.</summary>
        SineOut,
        /// <summary>Along a sine, both.</summary>
        SineInOut,
        /// <summary>Pulls back a little before it sets off.</summary>
        BackIn,
        /// <summary>Overshoots the end a little and comes back.</summary>
        BackOut,
        /// <summary>Both pulls back and overshoots.</summary>
        BackInOut,
        /// <summary>Springs about the start before it sets off.</summary>
        ElasticIn,
        /// <summary>Springs about the end before it settles.</summary>
        ElasticOut,
        /// <summary>Springs at both ends.</summary>
        ElasticInOut,
        /// <summary>Bounces off the start.</summary>
        BounceIn,
        /// <summary>Bounces at the end like a dropped ball.</summary>
        BounceOut,
        /// <summary>Bounces at both ends.</summary>
        BounceInOut,
    }

    /// <summary>A value of a scene node carried to an end over a time along an easing curve, on the frame
    /// clock (the virtual clock in tests). A tween is a component of its node: it ends with the node, calls
    /// its completion on the main thread once it has set the end value, and can be cancelled. Starting a
    /// tween of a value another tween of the node is moving ends that one (without its completion). Each
    /// start raises an ArgumentException naming why when the node is destroyed, a value is not a finite
    /// number, or the node lacks the element the value belongs to; a completion needs the module's UiAction
    /// converter.</summary>
    public sealed class Tween : Component {
        enum Property { Position = 0, Scale = 1, Rotation = 2, RotationBy = 3, Color = 4, Alpha = 5, FillAmount = 6 }

        /// <summary>Carries the node's local position (in its parent's space, as localPosition reads it) to
        /// a point.</summary>
        /// <param name="node">The node.</param>
        /// <param name="to">The end position.</param>
        /// <param name="seconds">How long, in seconds of frame time (0 or less: set at the next
        /// frame).</param>
        /// <param name="ease">The curve.</param>
        /// <param name="onComplete">Called once the end value is set; null for nothing.</param>
        /// <returns>The tween.</returns>
        public static Tween Move(Node node, Vector3 to, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Position, to.x, to.y, to.z, 0, seconds, ease, onComplete);
        }
        /// <summary>Carries the node's local scale to a value.</summary>
        /// <param name="node">The node.</param>
        /// <param name="to">The end scale.</param>
        /// <param name="seconds">How long, in seconds of frame time.</param>
        /// <param name="ease">The curve.</param>
        /// <param name="onComplete">Called once the end value is set; null for nothing.</param>
        /// <returns>The tween.</returns>
        public static Tween Scale(Node node, Vector3 to, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Scale, to.x, to.y, to.z, 0, seconds, ease, onComplete);
        }
        /// <summary>Turns the node to the rotation of these Euler angles (degrees), the shorter way
        /// round.</summary>
        /// <param name="node">The node.</param>
        /// <param name="toEuler">The end angles in degrees.</param>
        /// <param name="seconds">How long, in seconds of frame time.</param>
        /// <param name="ease">The curve.</param>
        /// <param name="onComplete">Called once the end value is set; null for nothing.</param>
        /// <returns>The tween.</returns>
        public static Tween Rotate(Node node, Vector3 toEuler, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Rotation, toEuler.x, toEuler.y, toEuler.z, 0, seconds, ease, onComplete);
        }
        /// <summary>Turns the node further by these Euler angles (degrees), however far they say (720: two
        /// turns).</summary>
        /// <param name="node">The node.</param>
        /// <param name="byEuler">The angles to turn by, in degrees.</param>
        /// <param name="seconds">How long, in seconds of frame time.</param>
        /// <param name="ease">The curve.</param>
        /// <param name="onComplete">Called once the end value is set; null for nothing.</param>
        /// <returns>The tween.</returns>
        public static Tween RotateBy(Node node, Vector3 byEuler, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.RotationBy, byEuler.x, byEuler.y, byEuler.z, 0, seconds, ease, onComplete);
        }
        /// <summary>Carries the colour of the node's drawn element (a text or an image) to a colour, alpha
        /// included.</summary>
        /// <param name="node">The node; it needs a text or an image.</param>
        /// <param name="to">The end colour.</param>
        /// <param name="seconds">How long, in seconds of frame time.</param>
        /// <param name="ease">The curve.</param>
        /// <param name="onComplete">Called once the end value is set; null for nothing.</param>
        /// <returns>The tween.</returns>
        public static Tween Tint(Node node, Color to, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Color, to.r, to.g, to.b, to.a, seconds, ease, onComplete);
        }
        /// <summary>Carries the alpha of the node's drawn element (a text or an image) to a value, its
        /// colour kept.</summary>
        /// <param name="node">The node; it needs a text or an image.</param>
        /// <param name="toAlpha">The end alpha, from 0 (transparent) to 1.</param>
        /// <param name="seconds">How long, in seconds of frame time.</param>
        /// <param name="ease">The curve.</param>
        /// <param name="onComplete">Called once the end value is set; null for nothing.</param>
        /// <returns>The tween.</returns>
        public static Tween Fade(Node node, float toAlpha, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Alpha, toAlpha, 0, 0, 0, seconds, ease, onComplete);
        }
        /// <summary>Carries the fill amount of the node's image to a value.</summary>
        /// <param name="node">The node; it needs an image.</param>
        /// <param name="toAmount">The end fill amount, from 0 to 1.</param>
        /// <param name="seconds">How long, in seconds of frame time.</param>
        /// <param name="ease">The curve.</param>
        /// <param name="onComplete">Called once the end value is set; null for nothing.</param>
        /// <returns>The tween.</returns>
        public static Tween Fill(Node node, float toAmount, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.FillAmount, toAmount, 0, 0, 0, seconds, ease, onComplete);
        }

        /// <summary>Seconds of frame time to wait before the value starts moving (set it before the tween's
        /// first frame).</summary>
        public float delay { get { return GetDelay(handle); } set { SetDelay(handle, value); } }
        /// <summary>Whether the tween is still moving its value (false once it has ended, was cancelled or
        /// was replaced).</summary>
        public bool isRunning { get { return IsRunning(handle); } }
        /// <summary>Seconds of frame time since the tween began, its delay included.</summary>
        public float elapsed { get { return GetElapsed(handle); } }
        /// <summary>Ends the tween now; the completion does not run.</summary>
        /// <param name="jumpToEnd">true to set the end value first, false to leave the value where it
        /// is.</param>
        public void Cancel(bool jumpToEnd = false) { CancelHandle(handle, jumpToEnd); }

        static Tween Begin(Node node, Property p, float a, float b, float c, float d, float seconds, Ease ease, Action done) {
            return (Tween)Start(node == null ? 0 : node.handle, (int)p, a, b, c, d, seconds, (int)ease, done);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object Start(long node, int property, float a, float b, float c, float d, float seconds, int ease, Action done);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetDelay(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDelay(long h, float seconds);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsRunning(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetElapsed(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CancelHandle(long h, bool jumpToEnd);
    }
}
