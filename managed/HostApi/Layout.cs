// Layout components of a scene node, applied by the host once per frame before drawing: a
// horizontal or vertical layout group places the node's active children in a row or a column
// (padding, spacing, child alignment, child size control), a grid layout group in cells, a
// content-size fitter sizes its own node to its content, a layout element overrides what a child
// prefers or keeps it out of the layout. Layout.Apply lays a subtree out at once.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>Room kept free inside a layout group's rectangle, in canvas units.</summary>
    public struct Padding {
        /// <summary>The room at the left edge.</summary>
        public float left;
        /// <summary>The room at the right edge.</summary>
        public float right;
        /// <summary>The room at the top edge.</summary>
        public float top;
        /// <summary>The room at the bottom edge.</summary>
        public float bottom;
        /// <summary>The room at each edge.</summary>
        public Padding(float left, float right, float top, float bottom) { this.left = left; this.right = right; this.top = top; this.bottom = bottom; }
    }

    /// <summary>How a grid layout group decides its count of columns.</summary>
    public enum GridConstraint {
        /// <summary>As many columns as the rectangle's width holds.</summary>
        Flexible = 0,
        /// <summary>constraintCount columns.</summary>
        FixedColumnCount = 1,
        /// <summary>constraintCount rows.</summary>
        FixedRowCount = 2,
    }
    /// <summary>How a content-size fitter sizes its node on an axis.</summary>
    public enum FitMode {
        /// <summary>Leaves the size as it is.</summary>
        Unconstrained = 0,
        /// <summary>Sets the size to what the content prefers.</summary>
        PreferredSize = 1,
    }

    /// <summary>The base of the layout groups: they place the node's active children (those without
    /// LayoutElement.ignoreLayout) once per frame before drawing, inside the padding. Every member of a
    /// destroyed group raises a NullReferenceException. Templates carry the layout components (and a
    /// text's style) as components of the same names, with the fields listed in
    /// src/platform/resources/layout_fields.h.</summary>
    public class LayoutGroup : Component {
        /// <summary>Room kept free inside the node's rectangle.</summary>
        public Padding padding { get { Padding p; GetPadding(handle, out p); return p; } set { SetPadding(handle, ref value); } }
        /// <summary>Where the children sit across the room when they do not fill it (default
        /// Left).</summary>
        public HorizontalAlign childAlignX { get { return (HorizontalAlign)GetAlign(handle, 0); } set { SetAlign(handle, 0, (int)value); } }
        /// <summary>Where the children sit up and down the room when they do not fill it (default
        /// Top).</summary>
        public VerticalAlign childAlignY { get { return (VerticalAlign)GetAlign(handle, 1); } set { SetAlign(handle, 1, (int)value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetPadding(long h, out Padding p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPadding(long h, ref Padding p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetAlign(long h, int axis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAlign(long h, int axis, int v);
    }

    /// <summary>A row or a column of the children, in sibling order. Child size control: with control on an
    /// axis the group sets each child's size on it to what the child prefers; with expand as well the
    /// children share the room left over; expand without control spreads them out.</summary>
    public class LineLayoutGroup : LayoutGroup {
        /// <summary>Canvas units between two children.</summary>
        public float spacing { get { return GetSpacing(handle); } set { SetSpacing(handle, value); } }
        /// <summary>Whether the group sets each child's width to what it prefers.</summary>
        public bool controlChildWidth { get { return GetFlag(handle, 0); } set { SetFlag(handle, 0, value); } }
        /// <summary>Whether the group sets each child's height to what it prefers.</summary>
        public bool controlChildHeight { get { return GetFlag(handle, 1); } set { SetFlag(handle, 1, value); } }
        /// <summary>Whether the children share the width left over.</summary>
        public bool expandChildWidth { get { return GetFlag(handle, 2); } set { SetFlag(handle, 2, value); } }
        /// <summary>Whether the children share the height left over.</summary>
        public bool expandChildHeight { get { return GetFlag(handle, 3); } set { SetFlag(handle, 3, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetSpacing(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSpacing(long h, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetFlag(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFlag(long h, int which, bool on);
    }

    /// <summary>The children in a row, left to right.</summary>
    public sealed class HorizontalLayoutGroup : LineLayoutGroup {}
    /// <summary>The children in a column, top to bottom.</summary>
    public sealed class VerticalLayoutGroup : LineLayoutGroup {}

    /// <summary>Cells of one size, filled row by row from the upper left.</summary>
    public sealed class GridLayoutGroup : LayoutGroup {
        /// <summary>The size of each cell in canvas units.</summary>
        public Vector2 cellSize { get { Vector2 v; GetCellSize(handle, out v); return v; } set { SetCellSize(handle, ref value); } }
        /// <summary>Canvas units between cells, across and down.</summary>
        public Vector2 spacing { get { Vector2 v; GetGridSpacing(handle, out v); return v; } set { SetGridSpacing(handle, ref value); } }
        /// <summary>How the count of columns is decided (default Flexible).</summary>
        /// <exception cref="T:System.ArgumentException">A value that is not one of the enum's.</exception>
        public GridConstraint constraint { get { return (GridConstraint)GetConstraint(handle); } set { SetConstraint(handle, (int)value, constraintCount); } }
        /// <summary>The count of columns or rows for a fixed constraint.</summary>
        /// <exception cref="T:System.ArgumentException">Less than 1.</exception>
        public int constraintCount { get { return GetConstraintCount(handle); } set { SetConstraint(handle, GetConstraint(handle), value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetCellSize(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCellSize(long h, ref Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetGridSpacing(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGridSpacing(long h, ref Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetConstraint(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetConstraintCount(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetConstraint(long h, int constraint, int count);
    }

    /// <summary>Sizes its own node to what its content prefers (the children of a layout group, a text's
    /// lines), once per frame before drawing.</summary>
    public sealed class ContentSizeFitter : Component {
        /// <summary>How the width is set (default Unconstrained).</summary>
        /// <exception cref="T:System.ArgumentException">A value that is not one of the enum's.</exception>
        public FitMode horizontalFit { get { return (FitMode)GetFit(handle, 0); } set { SetFit(handle, 0, (int)value); } }
        /// <summary>How the height is set (default Unconstrained).</summary>
        /// <exception cref="T:System.ArgumentException">A value that is not one of the enum's.</exception>
        public FitMode verticalFit { get { return (FitMode)GetFit(handle, 1); } set { SetFit(handle, 1, (int)value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetFit(long h, int axis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFit(long h, int axis, int mode);
    }

    /// <summary>Overrides what a child of a layout group prefers, or keeps it out of the layout.</summary>
    public sealed class LayoutElement : Component {
        /// <summary>Whether the layout groups leave this node where it is (default false).</summary>
        public bool ignoreLayout { get { return GetIgnore(handle); } set { SetIgnore(handle, value); } }
        /// <summary>The width the node prefers in its parent's layout; negative (the default) for not
        /// overridden.</summary>
        public float preferredWidth { get { Vector2 v; GetPreferred(handle, out v); return v.x; } set { Vector2 v; GetPreferred(handle, out v); v.x = value; SetPreferred(handle, ref v); } }
        /// <summary>The height the node prefers in its parent's layout; negative (the default) for not
        /// overridden.</summary>
        public float preferredHeight { get { Vector2 v; GetPreferred(handle, out v); return v.y; } set { Vector2 v; GetPreferred(handle, out v); v.y = value; SetPreferred(handle, ref v); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIgnore(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIgnore(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetPreferred(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPreferred(long h, ref Vector2 v);
    }

    /// <summary>Layout on request, rather than in the frame's layout pass.</summary>
    public static class Layout {
        /// <summary>Lays the node's subtree out now rather than in the frame's layout pass (to read the
        /// sizes it gives at once).</summary>
        /// <param name="node">The top of the subtree.</param>
        /// <exception cref="T:System.NullReferenceException">The node is null or destroyed.</exception>
        public static void Apply(Node node) { ApplyNow(node == null ? 0 : node.handle); }
        /// <summary>The size the node prefers in its parent's layout: a layout element's override, or what
        /// its layout group or text needs.</summary>
        /// <param name="node">The node.</param>
        /// <returns>The preferred size in canvas units.</returns>
        /// <exception cref="T:System.NullReferenceException">The node is null or destroyed.</exception>
        public static Vector2 PreferredSize(Node node) { Vector2 v; PreferredOf(node == null ? 0 : node.handle, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ApplyNow(long node);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PreferredOf(long node, out Vector2 v);
    }
}
