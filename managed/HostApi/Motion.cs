// Tweens: a value of a scene node carried to an end over a time along an easing curve, on the
// frame clock. Position, scale, rotation (to an angle, or turned by one), the colour or alpha of
// the node's drawn element and the fill amount of its image. A tween is a component of its node:
// it ends with the node, calls its completion once it has set the end value, and can be
// cancelled. Starting a tween of a value another tween of the node is moving ends that one.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public enum Ease {
        Linear = 0,
        QuadIn, QuadOut, QuadInOut,
        CubicIn, CubicOut, CubicInOut,
        SineIn, SineOut, SineInOut,
        BackIn, BackOut, BackInOut,
        ElasticIn, ElasticOut, ElasticInOut,
        BounceIn, BounceOut, BounceInOut,
    }

    public sealed class Tween : Component {
        enum Property { Position = 0, Scale = 1, Rotation = 2, RotationBy = 3, Color = 4, Alpha = 5, FillAmount = 6 }

        public static Tween Move(Node node, Vector3 to, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Position, to.x, to.y, to.z, 0, seconds, ease, onComplete);
        }
        public static Tween Scale(Node node, Vector3 to, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Scale, to.x, to.y, to.z, 0, seconds, ease, onComplete);
        }
        // To the rotation of these Euler angles (degrees), the shorter way round.
        public static Tween Rotate(Node node, Vector3 toEuler, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Rotation, toEuler.x, toEuler.y, toEuler.z, 0, seconds, ease, onComplete);
        }
        // Turned further by these Euler angles (degrees), however far they say (720: two turns).
        public static Tween RotateBy(Node node, Vector3 byEuler, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.RotationBy, byEuler.x, byEuler.y, byEuler.z, 0, seconds, ease, onComplete);
        }
        public static Tween Tint(Node node, Color to, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Color, to.r, to.g, to.b, to.a, seconds, ease, onComplete);
        }
        public static Tween Fade(Node node, float toAlpha, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.Alpha, toAlpha, 0, 0, 0, seconds, ease, onComplete);
        }
        public static Tween Fill(Node node, float toAmount, float seconds, Ease ease = Ease.Linear, Action onComplete = null) {
            return Begin(node, Property.FillAmount, toAmount, 0, 0, 0, seconds, ease, onComplete);
        }

        // Move carries the local position (in the parent's space), as localPosition reads it.
        // Seconds to wait before moving (set it before the first frame of the tween).
        public float delay { get { return GetDelay(handle); } set { SetDelay(handle, value); } }
        public bool isRunning { get { return IsRunning(handle); } }
        // Seconds since the tween began, its delay included.
        public float elapsed { get { return GetElapsed(handle); } }
        // Ends the tween now: the value stays where it is, or is set to the end when asked; the
        // completion does not run.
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
