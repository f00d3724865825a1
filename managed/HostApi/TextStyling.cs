// How a text sets its string: font size (0 follows the rectangle's height), horizontal and
// vertical alignment, wrapping, what becomes of text that does not fit, line spacing, bold and
// italic, an outline and a shadow; and the size the text prefers for layout.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>How a text's lines sit across its rectangle.</summary>
    public enum HorizontalAlign {
        /// <summary>Against the left edge.</summary>
        Left = 0,
        /// <summary>Centred (the default).</summary>
        Center = 1,
        /// <summary>Against the right edge.</summary>
        Right = 2,
    }
    /// <summary>How a text's lines sit up and down its rectangle.</summary>
    public enum VerticalAlign {
        /// <summary>Against the top edge.</summary>
        Top = 0,
        /// <summary>Centred (the default).</summary>
        Middle = 1,
        /// <summary>Against the bottom edge.</summary>
        Bottom = 2,
    }
    /// <summary>What becomes of text that does not fit its rectangle.</summary>
    public enum TextOverflow {
        /// <summary>Drawn as laid out, cut at the rectangle's edges.</summary>
        Clip = 0,
        /// <summary>The lines that do not fit are left out; the last one shown ends in "…".</summary>
        Truncate = 1,
        /// <summary>The font is made smaller (down to a floor) until the text fits (the default).</summary>
        ShrinkToFit = 2,
    }

    public sealed partial class Text {
        /// <summary>Font size in screen units; 0 (the default) follows the rectangle's height. Negative
        /// values and values that are not numbers count as 0, more than 512 as 512. Every member of a
        /// destroyed text raises a NullReferenceException.</summary>
        public float fontSize { get { return GetNumber(handle, 0); } set { SetNumber(handle, 0, value); } }
        /// <summary>Line spacing as a factor of the font's line height (default 1), up to 10; a value that
        /// is not a number counts as 1.</summary>
        public float lineSpacing { get { return GetNumber(handle, 1); } set { SetNumber(handle, 1, value); } }
        /// <summary>The outline's width in screen units (0, the default: no outline), up to 16.</summary>
        public float outlineWidth { get { return GetNumber(handle, 2); } set { SetNumber(handle, 2, value); } }
        /// <summary>How the lines sit across the rectangle (default Center).</summary>
        /// <exception cref="T:System.ArgumentException">A value that is not one of the enum's.</exception>
        public HorizontalAlign horizontalAlignment { get { return (HorizontalAlign)GetChoice(handle, 0); } set { SetChoice(handle, 0, (int)value); } }
        /// <summary>How the lines sit up and down the rectangle (default Middle).</summary>
        /// <exception cref="T:System.ArgumentException">A value that is not one of the enum's.</exception>
        public VerticalAlign verticalAlignment { get { return (VerticalAlign)GetChoice(handle, 1); } set { SetChoice(handle, 1, (int)value); } }
        /// <summary>What becomes of text that does not fit (default ShrinkToFit).</summary>
        /// <exception cref="T:System.ArgumentException">A value that is not one of the enum's.</exception>
        public TextOverflow overflow { get { return (TextOverflow)GetChoice(handle, 2); } set { SetChoice(handle, 2, (int)value); } }
        /// <summary>Whether lines break at the rectangle's width (default true); CJK text breaks between
        /// any two characters.</summary>
        public bool wrap { get { return GetChoice(handle, 3) != 0; } set { SetChoice(handle, 3, value ? 1 : 0); } }
        /// <summary>Whether the text is drawn bold (default false).</summary>
        public bool bold { get { return GetChoice(handle, 4) != 0; } set { SetChoice(handle, 4, value ? 1 : 0); } }
        /// <summary>Whether the text is drawn slanted (default false).</summary>
        public bool italic { get { return GetChoice(handle, 5) != 0; } set { SetChoice(handle, 5, value ? 1 : 0); } }
        /// <summary>The outline's colour (default opaque black), drawn when outlineWidth is above
        /// 0.</summary>
        public Color outlineColor { get { Color c; GetStyleColor(handle, 0, out c); return c; } set { SetStyleColor(handle, 0, ref value); } }
        /// <summary>The shadow's colour (default half-transparent black), drawn when shadowOffset is not
        /// zero.</summary>
        public Color shadowColor { get { Color c; GetStyleColor(handle, 1, out c); return c; } set { SetStyleColor(handle, 1, ref value); } }
        /// <summary>The shadow's offset in screen units, y up; zero (the default) draws no
        /// shadow.</summary>
        public Vector2 shadowOffset { get { Vector2 v; GetShadowOffset(handle, out v); return v; } set { SetShadowOffset(handle, ref value); } }
        /// <summary>The width the text prefers for layout: its widest line unbroken, at its font
        /// size.</summary>
        public float preferredWidth { get { Vector2 v; GetPreferredSize(handle, out v); return v.x; } }
        /// <summary>The height the text prefers for layout: its lines, broken at the rectangle's width when
        /// it wraps, times the line height and spacing.</summary>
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
