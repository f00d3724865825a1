// UI rectangle placement of a node against its parent's rectangle: anchors (fractions of the
// parent's rectangle), pivot, size delta and the anchored position, and the rectangle itself in
// the node's own space.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed partial class Node {
        /// <summary>The lower left anchor as a fraction of the parent's rectangle ((0, 0) its lower left
        /// corner, (1, 1) its upper right).</summary>
        public Vector2 anchorMin { get { return Get(0); } set { Set(1 << 0, value); } }
        /// <summary>The upper right anchor as a fraction of the parent's rectangle; anchors apart from
        /// anchorMin stretch the node with its parent.</summary>
        public Vector2 anchorMax { get { return Get(1); } set { Set(1 << 1, value); } }
        /// <summary>The point the node is placed and turned about, as a fraction of its own rectangle
        /// ((0.5, 0.5) its centre).</summary>
        public Vector2 pivot { get { return Get(2); } set { SetVec2(handle, 2, ref value); } }
        /// <summary>The rectangle's size less the distance between its anchors: the size itself when both
        /// anchors are one point.</summary>
        public Vector2 sizeDelta { get { return Get(3); } set { SetVec2(handle, 3, ref value); } }
        /// <summary>Where the pivot is, relative to the point between the anchors, in canvas
        /// units.</summary>
        public Vector2 anchoredPosition { get { return Get(4); } set { SetVec2(handle, 4, ref value); } }
        /// <summary>The rectangle's size in canvas units, whatever the anchors; setting it changes
        /// sizeDelta to match.</summary>
        public Vector2 size { get { return Get(5); } set { SetVec2(handle, 5, ref value); } }
        /// <summary>The rectangle in the node's own space: its lower left corner relative to the pivot, and
        /// its size.</summary>
        public Rect rect { get { Vector2 s = Get(5), p = Get(2); return new Rect(-p.x * s.x, -p.y * s.y, s.x, s.y); } }

        Vector2 Get(int which) { Vector2 v; GetVec2(handle, which, out v); return v; }
        void Set(int anchor, Vector2 v) {
            Vector2 min = anchor == 1 ? v : Get(0), max = anchor == 2 ? v : Get(1);
            SetAnchors(handle, ref min, ref max);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetVec2(long h, int which, out Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetVec2(long h, int which, ref Vector2 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAnchors(long h, ref Vector2 min, ref Vector2 max);
    }
}
