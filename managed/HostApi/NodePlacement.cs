// Node placement: local and world position, rotation and scale, the parent and the children in
// their sibling order, and conversion of points between the node's space and the world.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed partial class Node {
        /// <summary>The position in the parent's space (for a UI node, its pivot's offset from the parent's
        /// pivot, in canvas units).</summary>
        public Vector3 localPosition { get { Vector3 v; GetVec3(handle, 0, out v); return v; } set { SetVec3(handle, 0, ref value); } }
        /// <summary>The position in world space (the canvas's).</summary>
        public Vector3 position { get { Vector3 v; GetVec3(handle, 1, out v); return v; } set { SetVec3(handle, 1, ref value); } }
        /// <summary>The scale relative to the parent (1, 1, 1 leaves the node as it is).</summary>
        public Vector3 localScale { get { Vector3 v; GetVec3(handle, 2, out v); return v; } set { SetVec3(handle, 2, ref value); } }
        /// <summary>The scale in world space: the product of the node's and its ancestors'
        /// scales.</summary>
        public Vector3 lossyScale { get { Vector3 v; GetVec3(handle, 3, out v); return v; } }
        /// <summary>The rotation relative to the parent.</summary>
        public Quaternion localRotation { get { Quaternion q; GetRotation(handle, 0, out q); return q; } set { SetRotation(handle, 0, ref value); } }
        /// <summary>The rotation in world space.</summary>
        public Quaternion rotation { get { Quaternion q; GetRotation(handle, 1, out q); return q; } set { SetRotation(handle, 1, ref value); } }
        /// <summary>Turns the node further by Euler angles in degrees (z, then x, then y), in its own
        /// space.</summary>
        /// <param name="x">Degrees about x.</param>
        /// <param name="y">Degrees about y.</param>
        /// <param name="z">Degrees about z (in the UI's plane).</param>
        public void Rotate(float x, float y, float z) { Vector3 e = new Vector3(x, y, z); RotateEuler(handle, ref e); }
        /// <summary>Turns the node further by Euler angles in degrees, as Rotate(x, y, z).</summary>
        /// <param name="eulerDegrees">The angles in degrees.</param>
        public void Rotate(Vector3 eulerDegrees) { RotateEuler(handle, ref eulerDegrees); }

        /// <summary>Whether the node and all its ancestors are active: only then is it drawn, hit and
        /// updated.</summary>
        public bool activeInHierarchy { get { return ActiveInHierarchy(handle); } }
        /// <summary>The number of children.</summary>
        public int childCount { get { return ChildCount(handle); } }
        /// <summary>A child by its place among the children.</summary>
        /// <param name="index">From 0 to childCount - 1.</param>
        /// <returns>The child.</returns>
        /// <exception cref="T:System.InvalidOperationException">The index is out of range; the message
        /// names the node.</exception>
        public Node GetChild(int index) { return (Node)ChildAt(handle, index); }
        /// <summary>The node's place among its parent's children, from 0 (drawn first, under the
        /// others).</summary>
        public int GetSiblingIndex() { return SiblingIndex(handle); }
        /// <summary>Moves the node to a place among its parent's children; later children are drawn over
        /// earlier ones.</summary>
        /// <param name="index">The new place; below 0 counts as 0 and past the end as the last
        /// place.</param>
        public void SetSiblingIndex(int index) { SetSibling(handle, index); }
        /// <summary>Moves the node to the first place among its siblings (drawn under them).</summary>
        public void SetAsFirstSibling() { SetSibling(handle, 0); }
        /// <summary>Moves the node to the last place among its siblings (drawn over them).</summary>
        public void SetAsLastSibling() { SetSibling(handle, int.MaxValue); }
        /// <summary>Moves the node under another parent, as its last child, keeping its world
        /// placement.</summary>
        /// <param name="parent">The new parent; null for the top of the scene.</param>
        /// <exception cref="T:System.NullReferenceException">The new parent has been destroyed.</exception>
        public void SetParent(Node parent) { SetParent(parent, true); }
        /// <summary>Moves the node under another parent, as its last child.</summary>
        /// <param name="parent">The new parent; null for the top of the scene.</param>
        /// <param name="worldPositionStays">true to keep where the node is in the world (its local
        /// placement changes), false to keep its local placement.</param>
        /// <exception cref="T:System.NullReferenceException">The new parent has been destroyed.</exception>
        public void SetParent(Node parent, bool worldPositionStays) {
            Reparent(handle, ReferenceEquals(parent, null) ? 0 : parent.handle, worldPositionStays);
        }
        /// <summary>A point of the node's space in world space.</summary>
        /// <param name="local">The point in the node's space.</param>
        /// <returns>The point in world space.</returns>
        public Vector3 TransformPoint(Vector3 local) { Vector3 r; Convert(handle, true, ref local, out r); return r; }
        /// <summary>A point of world space in the node's space (the inverse of TransformPoint).</summary>
        /// <param name="world">The point in world space.</param>
        /// <returns>The point in the node's space.</returns>
        public Vector3 InverseTransformPoint(Vector3 world) { Vector3 r; Convert(handle, false, ref world, out r); return r; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetVec3(long h, int which, out Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetVec3(long h, int which, ref Vector3 v);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRotation(long h, int which, out Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRotation(long h, int which, ref Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RotateEuler(long h, ref Vector3 e);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool ActiveInHierarchy(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int ChildCount(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern object ChildAt(long h, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int SiblingIndex(long h);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSibling(long h, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Reparent(long h, long parent, bool keepWorld);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Convert(long h, bool toWorld, ref Vector3 p, out Vector3 r);
    }
}
