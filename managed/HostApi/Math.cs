// Value types of placement and look: 2D and 3D vectors, rotations, colours and rectangles. They
// are plain managed structs; the host takes and gives them through pointers, so a bound property
// costs one call.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    public struct Vector2 {
        public float x, y;
        public Vector2(float x, float y) { this.x = x; this.y = y; }
        public static Vector2 zero { get { return new Vector2(0, 0); } }
        public static Vector2 one { get { return new Vector2(1, 1); } }
        public float magnitude { get { return (float)Math.Sqrt(x * x + y * y); } }
        public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
        public static Vector2 operator *(Vector2 a, float s) { return new Vector2(a.x * s, a.y * s); }
        public static bool operator ==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
        public static bool operator !=(Vector2 a, Vector2 b) { return !(a == b); }
        public static implicit operator Vector3(Vector2 v) { return new Vector3(v.x, v.y, 0); }
        public override bool Equals(object o) { return o is Vector2 && (Vector2)o == this; }
        public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2); }
        public override string ToString() { return "(" + x.ToString("0.##") + ", " + y.ToString("0.##") + ")"; }
    }

    public struct Vector3 {
        public float x, y, z;
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
        public static Vector3 zero { get { return new Vector3(0, 0, 0); } }
        public static Vector3 one { get { return new Vector3(1, 1, 1); } }
        public float magnitude { get { return (float)Math.Sqrt(x * x + y * y + z * z); } }
        public static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude; }
        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 operator -(Vector3 a, Vector3 b) { return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        public static Vector3 operator *(Vector3 a, float s) { return new Vector3(a.x * s, a.y * s, a.z * s); }
        public static bool operator ==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
        public static bool operator !=(Vector3 a, Vector3 b) { return !(a == b); }
        public static implicit operator Vector2(Vector3 v) { return new Vector2(v.x, v.y); }
        public override bool Equals(object o) { return o is Vector3 && (Vector3)o == this; }
        public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2); }
        public override string ToString() {
            return "(" + x.ToString("0.##") + ", " + y.ToString("0.##") + ", " + z.ToString("0.##") + ")";
        }
    }

    // A rotation as a unit quaternion. Euler angles are in degrees, applied z, then x, then y.
    public struct Quaternion {
        public float x, y, z, w;
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
        public static Quaternion identity { get { return new Quaternion(0, 0, 0, 1); } }
        public static Quaternion Euler(float x, float y, float z) { Quaternion q; EulerOf(x, y, z, out q); return q; }
        public static Quaternion operator *(Quaternion a, Quaternion b) { Quaternion q; Multiply(ref a, ref b, out q); return q; }
        public static Vector3 operator *(Quaternion q, Vector3 v) { Vector3 r; RotateBy(ref q, ref v, out r); return r; }
        public override string ToString() { return "(" + x + ", " + y + ", " + z + ", " + w + ")"; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void EulerOf(float x, float y, float z, out Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Multiply(ref Quaternion a, ref Quaternion b, out Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RotateBy(ref Quaternion q, ref Vector3 v, out Vector3 r);
    }

    public struct Color {
        public float r, g, b, a;
        public Color(float r, float g, float b, float a = 1) { this.r = r; this.g = g; this.b = b; this.a = a; }
        public static Color white { get { return new Color(1, 1, 1, 1); } }
        public static Color black { get { return new Color(0, 0, 0, 1); } }
        public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1); } }
        public static Color clear { get { return new Color(0, 0, 0, 0); } }
        public override string ToString() { return "RGBA(" + r.ToString("0.##") + ", " + g.ToString("0.##") + ", " + b.ToString("0.##") + ", " + a.ToString("0.##") + ")"; }
    }

    // A rectangle: its lower left corner and its size.
    public struct Rect {
        public float x, y, width, height;
        public Rect(float x, float y, float width, float height) { this.x = x; this.y = y; this.width = width; this.height = height; }
        public float xMin { get { return x; } }
        public float yMin { get { return y; } }
        public float xMax { get { return x + width; } }
        public float yMax { get { return y + height; } }
        public Vector2 size { get { return new Vector2(width, height); } }
        public Vector2 center { get { return new Vector2(x + width / 2, y + height / 2); } }
        public bool Contains(Vector2 p) { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
        public override string ToString() { return "(x:" + x + ", y:" + y + ", width:" + width + ", height:" + height + ")"; }
    }
}
