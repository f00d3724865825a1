// Facts of the screen for laying out: its size in pixels and its safe area (the part that no
// notch, camera cut-out, rounded corner or system bar covers, in pixels from the lower left),
// and the same in the canvas's units: the canvas's reference size, the scale factor from canvas
// units to screen pixels, and the canvas's safe area.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>The screen the client runs on and the canvas on it, for laying out around notches and
    /// cut-outs. On the desktop the screen is the window's (or the off-screen canvas's) size; the simulated
    /// iPhone reports a notch and a home indicator, the simulated Android phone a camera cut-out.</summary>
    public static class Screen {
        /// <summary>The screen's width in pixels.</summary>
        public static int width { get { return GetSize(0); } }
        /// <summary>The screen's height in pixels.</summary>
        public static int height { get { return GetSize(1); } }
        /// <summary>The part of the screen that no notch, cut-out, rounded corner or system bar covers, in
        /// pixels from the lower left corner. The whole screen where nothing covers it.</summary>
        public static Rect safeArea { get { Rect r; GetSafeArea(false, out r); return r; } }
        /// <summary>The canvas's reference size in canvas units (1280 x 720 before a script scene exists).</summary>
        public static Vector2 referenceSize { get { Vector2 v; GetReferenceSize(out v); return v; } }
        /// <summary>Screen pixels per canvas unit, as the canvas is fitted to the screen.</summary>
        public static float scaleFactor { get { return GetScaleFactor(); } }
        /// <summary>The safe area in canvas units, from the canvas's lower left corner: place a node's
        /// edges inside it to keep them clear of notches.</summary>
        public static Rect canvasSafeArea { get { Rect r; GetSafeArea(true, out r); return r; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetSize(int axis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetSafeArea(bool inCanvas, out Rect r);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetReferenceSize(out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetScaleFactor();
    }
}
