// Layout components of a scene node, applied by the host once per frame before drawing: a
// horizontal or vertical layout group places the node's active children in a row or a column
// (padding, spacing, child alignment, child size control), a grid layout group in cells, a
// content-size fitter sizes its own node to its content, a layout element overrides what a child
// prefers or keeps it out of the layout. Layout.Apply lays a subtree out at once.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public struct Padding {
        public float left, right, top, bottom;
        public Padding(float left, float right, float top, float bottom) { this.left = left; this.right = right; this.top = top; this.bottom = bottom; }
    }

    public enum GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 }
    public enum FitMode { Unconstrained = 0, PreferredSize = 1 }

    public class LayoutGroup : Component {
        public Padding padding { get { Padding p; GetPadding(handle, out p); return p; } set { SetPadding(handle, ref value); } }
        public HorizontalAlign childAlignX { get { return (HorizontalAlign)GetAlign(handle, 0); } set { SetAlign(handle, 0, (int)value); } }
        public VerticalAlign childAlignY { get { return (VerticalAlign)GetAlign(handle, 1); } set { SetAlign(handle, 1, (int)value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetPadding(long h, out Padding p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPadding(long h, ref Padding p);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetAlign(long h, int axis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAlign(long h, int axis, int v);
    }

    // A row or a column. Child size control: with control on an axis the group sets each child's
    // size on it to what the child prefers; with expand as well the children share the room left
    // over; expand without control spreads them out.
    public class LineLayoutGroup : LayoutGroup {
        public float spacing { get { return GetSpacing(handle); } set { SetSpacing(handle, value); } }
        public bool controlChildWidth { get { return GetFlag(handle, 0); } set { SetFlag(handle, 0, value); } }
        public bool controlChildHeight { get { return GetFlag(handle, 1); } set { SetFlag(handle, 1, value); } }
        public bool expandChildWidth { get { return GetFlag(handle, 2); } set { SetFlag(handle, 2, value); } }
        public bool expandChildHeight { get { return GetFlag(handle, 3); } set { SetFlag(handle, 3, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetSpacing(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSpacing(long h, float v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetFlag(long h, int which);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFlag(long h, int which, bool on);
    }

    public sealed class HorizontalLayoutGroup : LineLayoutGroup {}
    public sealed class VerticalLayoutGroup : LineLayoutGroup {}

    // Cells of one size, filled row by row from the upper left.
    public sealed class GridLayoutGroup : LayoutGroup {
        public Vector2 cellSize { get { Vector2 v; GetCellSize(handle, out v); return v; } set { SetCellSize(handle, ref value); } }
        public Vector2 spacing { get { Vector2 v; GetGridSpacing(handle, out v); return v; } set { SetGridSpacing(handle, ref value); } }
        public GridConstraint constraint { get { return (GridConstraint)GetConstraint(handle); } set { SetConstraint(handle, (int)value, constraintCount); } }
        public int constraintCount { get { return GetConstraintCount(handle); } set { SetConstraint(handle, GetConstraint(handle), value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetCellSize(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCellSize(long h, ref Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetGridSpacing(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGridSpacing(long h, ref Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetConstraint(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetConstraintCount(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetConstraint(long h, int constraint, int count);
    }

    public sealed class ContentSizeFitter : Component {
        public FitMode horizontalFit { get { return (FitMode)GetFit(handle, 0); } set { SetFit(handle, 0, (int)value); } }
        public FitMode verticalFit { get { return (FitMode)GetFit(handle, 1); } set { SetFit(handle, 1, (int)value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetFit(long h, int axis);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFit(long h, int axis, int mode);
    }

    public sealed class LayoutElement : Component {
        public bool ignoreLayout { get { return GetIgnore(handle); } set { SetIgnore(handle, value); } }
        // Negative: not overridden.
        public float preferredWidth { get { Vector2 v; GetPreferred(handle, out v); return v.x; } set { Vector2 v; GetPreferred(handle, out v); v.x = value; SetPreferred(handle, ref v); } }
        public float preferredHeight { get { Vector2 v; GetPreferred(handle, out v); return v.y; } set { Vector2 v; GetPreferred(handle, out v); v.y = value; SetPreferred(handle, ref v); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetIgnore(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIgnore(long h, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetPreferred(long h, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPreferred(long h, ref Vector2 v);
    }

    public static class Layout {
        // Lays the node's subtree out now rather than at the end of the frame.
        public static void Apply(Node node) { ApplyNow(node == null ? 0 : node.handle); }
        // The size the node prefers in its parent's layout.
        public static Vector2 PreferredSize(Node node) { Vector2 v; PreferredOf(node == null ? 0 : node.handle, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ApplyNow(long node);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PreferredOf(long node, out Vector2 v);
    }
}
