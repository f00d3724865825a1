// Node placement: local and world position, rotation and scale, the parent and the children in
// their sibling order, and conversion of points between the node's space and the world.
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public sealed partial class Node {
        public Vector3 localPosition { get { Vector3 v; GetVec3(handle, 0, out v); return v; } set { SetVec3(handle, 0, ref value); } }
        public Vector3 position { get { Vector3 v; GetVec3(handle, 1, out v); return v; } set { SetVec3(handle, 1, ref value); } }
        public Vector3 localScale { get { Vector3 v; GetVec3(handle, 2, out v); return v; } set { SetVec3(handle, 2, ref value); } }
        public Vector3 lossyScale { get { Vector3 v; GetVec3(handle, 3, out v); return v; } }
        public Quaternion localRotation { get { Quaternion q; GetRotation(handle, 0, out q); return q; } set { SetRotation(handle, 0, ref value); } }
        public Quaternion rotation { get { Quaternion q; GetRotation(handle, 1, out q); return q; } set { SetRotation(handle, 1, ref value); } }
        public void Rotate(float x, float y, float z) { Vector3 e = new Vector3(x, y, z); RotateEuler(handle, ref e); }
        public void Rotate(Vector3 eulerDegrees) { RotateEuler(handle, ref eulerDegrees); }

        public bool activeInHierarchy { get { return ActiveInHierarchy(handle); } }
        public int childCount { get { return ChildCount(handle); } }
        public Node GetChild(int index) { return (Node)ChildAt(handle, index); }
        public int GetSiblingIndex() { return SiblingIndex(handle); }
        public void SetSiblingIndex(int index) { SetSibling(handle, index); }
        public void SetAsFirstSibling() { SetSibling(handle, 0); }
        public void SetAsLastSibling() { SetSibling(handle, int.MaxValue); }
        // Under another parent (null: the top of the scene), as its last child; the world
        // placement is kept unless told otherwise.
        public void SetParent(Node parent) { SetParent(parent, true); }
        public void SetParent(Node parent, bool worldPositionStays) {
            Reparent(handle, ReferenceEquals(parent, null) ? 0 : parent.handle, worldPositionStays);
        }
        public Vector3 TransformPoint(Vector3 local) { Vector3 r; Convert(handle, true, ref local, out r); return r; }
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
