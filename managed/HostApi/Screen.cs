// Facts of the screen for laying out: its size in pixels and its safe area (the part that no
// notch, camera cut-out, rounded corner or system bar covers, in pixels from the lower left),
// and the same in the canvas's units: the canvas's reference size, the scale factor from canvas
// units to screen pixels, and the canvas's safe area.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public static class Screen {
        public static int width { get { return GetSize(0); } }
        public static int height { get { return GetSize(1); } }
        public static Rect safeArea { get { Rect r; GetSafeArea(false, out r); return r; } }
        public static Vector2 referenceSize { get { Vector2 v; GetReferenceSize(out v); return v; } }
        public static float scaleFactor { get { return GetScaleFactor(); } }
        public static Rect canvasSafeArea { get { Rect r; GetSafeArea(true, out r); return r; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetSize(int axis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetSafeArea(bool inCanvas, out Rect r);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetReferenceSize(out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetScaleFactor();
    }
}
