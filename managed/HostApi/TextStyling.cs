// How a text sets its string: font size (0 follows the rectangle's height), horizontal and
// vertical alignment, wrapping, what becomes of text that does not fit, line spacing, bold and
// italic, an outline and a shadow; and the size the text prefers for layout.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public enum HorizontalAlign { Left = 0, Center = 1, Right = 2 }
    public enum VerticalAlign { Top = 0, Middle = 1, Bottom = 2 }
    // Clip: cut at the rectangle; Truncate: the lines that do not fit are left out, the last shown
    // ends in "…"; ShrinkToFit: the font is made smaller until the text fits.
    public enum TextOverflow { Clip = 0, Truncate = 1, ShrinkToFit = 2 }

    public sealed partial class Text {
        public float fontSize { get { return GetNumber(handle, 0); } set { SetNumber(handle, 0, value); } }
        public float lineSpacing { get { return GetNumber(handle, 1); } set { SetNumber(handle, 1, value); } }
        public float outlineWidth { get { return GetNumber(handle, 2); } set { SetNumber(handle, 2, value); } }
        public HorizontalAlign horizontalAlignment { get { return (HorizontalAlign)GetChoice(handle, 0); } set { SetChoice(handle, 0, (int)value); } }
        public VerticalAlign verticalAlignment { get { return (VerticalAlign)GetChoice(handle, 1); } set { SetChoice(handle, 1, (int)value); } }
        public TextOverflow overflow { get { return (TextOverflow)GetChoice(handle, 2); } set { SetChoice(handle, 2, (int)value); } }
        public bool wrap { get { return GetChoice(handle, 3) != 0; } set { SetChoice(handle, 3, value ? 1 : 0); } }
        public bool bold { get { return GetChoice(handle, 4) != 0; } set { SetChoice(handle, 4, value ? 1 : 0); } }
        public bool italic { get { return GetChoice(handle, 5) != 0; } set { SetChoice(handle, 5, value ? 1 : 0); } }
        public Color outlineColor { get { Color c; GetStyleColor(handle, 0, out c); return c; } set { SetStyleColor(handle, 0, ref value); } }
        public Color shadowColor { get { Color c; GetStyleColor(handle, 1, out c); return c; } set { SetStyleColor(handle, 1, ref value); } }
        // Screen units, y up; zero draws no shadow.
        public Vector2 shadowOffset { get { Vector2 v; GetShadowOffset(handle, out v); return v; } set { SetShadowOffset(handle, ref value); } }
        // The widest line unbroken, and the height of the lines broken at the rectangle's width
        // when the text wraps.
        public float preferredWidth { get { Vector2 v; GetPreferredSize(handle, out v); return v.x; } }
        public float preferredHeight { get { Vector2 v; GetPreferredSize(handle, out v); return v.y; } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNumber(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumber(long h, int which, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetChoice(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetChoice(long h, int which, int v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetStyleColor(long h, int which, out Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetStyleColor(long h, int which, ref Color c);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetShadowOffset(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetShadowOffset(long h, ref Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetPreferredSize(long h, out Vector2 v);
    }
}
