// Value types of placement and look: 2D and 3D vectors, rotations, colours and rectangles. They
// are plain managed structs; the host takes and gives them through pointers, so a bound property
// costs one call.
using System;
using System.Runtime.CompilerServices;

namespace Hollowmere.Host {
    /// <summary>A 2D vector: a position or a size in the canvas's units, an anchor or a pivot as a fraction
    /// of a rectangle. A plain value, copied on assignment.</summary>
    public struct Vector2 {
        /// <summary>The horizontal component.</summary>
        public float x;
        /// <summary>The vertical component (up).</summary>
        public float y;
        /// <summary>A vector of the two components.</summary>
        public Vector2(float x, float y) { this.x = x; this.y = y; }
        /// <summary>(0, 0).</summary>
        public static Vector2 zero { get { return new Vector2(0, 0); } }
        /// <summary>(1, 1).</summary>
        public static Vector2 one { get { return new Vector2(1, 1); } }
        /// <summary>The length, the square root of x² + y².</summary>
        public float magnitude { get { return (float)Math.Sqrt(x * x + y * y); } }
        /// <summary>The sum, component by component.</summary>
        public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        /// <summary>The difference, component by component.</summary>
        public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
        /// <summary>The vector scaled by <paramref name="s"/>.</summary>
        public static Vector2 operator *(Vector2 a, float s) { return new Vector2(a.x * s, a.y * s); }
        /// <summary>Whether both components are exactly equal.</summary>
        public static bool operator ==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
        /// <summary>Whether a component differs.</summary>
        public static bool operator !=(Vector2 a, Vector2 b) { return !(a == b); }
        /// <summary>The vector with z = 0.</summary>
        public static implicit operator Vector3(Vector2 v) { return new Vector3(v.x, v.y, 0); }
        /// <summary>Whether <paramref name="o"/> is a Vector2 with exactly equal components.</summary>
        public override bool Equals(object o) { return o is Vector2 && (Vector2)o == this; }
        /// <summary>A hash of the components, consistent with Equals.</summary>
        public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2); }
        /// <summary>"(x, y)" with at most two decimals, as log lines show vectors.</summary>
        public override string ToString() { return "(" + x.ToString("0.##") + ", " + y.ToString("0.##") + ")"; }
    }

    /// <summary>A 3D vector: a node's position or scale, Euler angles in degrees. A plain value, copied on
    /// assignment.</summary>
    public struct Vector3 {
        /// <summary>The horizontal component.</summary>
        public float x;
        /// <summary>The vertical component (up).</summary>
        public float y;
        /// <summary>The depth component.</summary>
        public float z;
        /// <summary>A vector of the three components.</summary>
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
        /// <summary>(0, 0, 0).</summary>
        public static Vector3 zero { get { return new Vector3(0, 0, 0); } }
        /// <summary>(1, 1, 1): the scale that leaves a node as it is.</summary>
        public static Vector3 one { get { return new Vector3(1, 1, 1); } }
        /// <summary>The length, the square root of x² + y² + z².</summary>
        public float magnitude { get { return (float)Math.Sqrt(x * x + y * y + z * z); } }
        /// <summary>The distance between two points, the length of a - b.</summary>
        public static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude; }
        /// <summary>The sum, component by component.</summary>
        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        /// <summary>The difference, component by component.</summary>
        public static Vector3 operator -(Vector3 a, Vector3 b) { return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        /// <summary>The vector scaled by <paramref name="s"/>.</summary>
        public static Vector3 operator *(Vector3 a, float s) { return new Vector3(a.x * s, a.y * s, a.z * s); }
        /// <summary>Whether all three components are exactly equal.</summary>
        public static bool operator ==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
        /// <summary>Whether a component differs.</summary>
        public static bool operator !=(Vector3 a, Vector3 b) { return !(a == b); }
        /// <summary>The x and y components (z is dropped).</summary>
        public static implicit operator Vector2(Vector3 v) { return new Vector2(v.x, v.y); }
        /// <summary>Whether <paramref name="o"/> is a Vector3 with exactly equal components.</summary>
        public override bool Equals(object o) { return o is Vector3 && (Vector3)o == this; }
        /// <summary>A hash of the components, consistent with Equals.</summary>
        public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2); }
        /// <summary>"(x, y, z)" with at most two decimals.</summary>
        public override string ToString() {
            return "(" + x.ToString("0.##") + ", " + y.ToString("0.##") + ", " + z.ToString("0.##") + ")";
        }
    }

    /// <summary>A rotation as a unit quaternion. Euler angles are in degrees, applied z, then x, then y;
    /// the host computes them.</summary>
    public struct Quaternion {
        /// <summary>The x part of the rotation axis times the sine of half the angle.</summary>
        public float x;
        /// <summary>The y part of the rotation axis times the sine of half the angle.</summary>
        public float y;
        /// <summary>The z part of the rotation axis times the sine of half the angle.</summary>
        public float z;
        /// <summary>The cosine of half the angle (the real part).</summary>
        public float w;
        /// <summary>A quaternion of the four components, taken as they are (not normalised).</summary>
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
        /// <summary>No rotation: (0, 0, 0, 1).</summary>
        public static Quaternion identity { get { return new Quaternion(0, 0, 0, 1); } }
        /// <summary>The rotation by these Euler angles in degrees: z first, then x, then y.</summary>
        /// <param name="x">Degrees about the x axis.</param>
        /// <param name="y">Degrees about the y axis.</param>
        /// <param name="z">Degrees about the z axis (the one that turns UI in its plane).</param>
        public static Quaternion Euler(float x, float y, float z) { Quaternion q; EulerOf(x, y, z, out q); return q; }
        /// <summary>The rotation <paramref name="b"/> followed by <paramref name="a"/>.</summary>
        public static Quaternion operator *(Quaternion a, Quaternion b) { Quaternion q; Multiply(ref a, ref b, out q); return q; }
        /// <summary>The vector <paramref name="v"/> rotated by <paramref name="q"/>.</summary>
        public static Vector3 operator *(Quaternion q, Vector3 v) { Vector3 r; RotateBy(ref q, ref v, out r); return r; }
        /// <summary>"(x, y, z, w)".</summary>
        public override string ToString() { return "(" + x + ", " + y + ", " + z + ", " + w + ")"; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void EulerOf(float x, float y, float z, out Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Multiply(ref Quaternion a, ref Quaternion b, out Quaternion q);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RotateBy(ref Quaternion q, ref Vector3 v, out Vector3 r);
    }

    /// <summary>A colour with alpha, each channel from 0 to 1 (values outside are kept; drawing clamps
    /// them).</summary>
    public struct Color {
        /// <summary>Red, from 0 to 1.</summary>
        public float r;
        /// <summary>Green, from 0 to 1.</summary>
        public float g;
        /// <summary>Blue, from 0 to 1.</summary>
        public float b;
        /// <summary>Alpha (opacity): 0 transparent, 1 opaque.</summary>
        public float a;
        /// <summary>A colour of the channels; alpha defaults to 1 (opaque).</summary>
        public Color(float r, float g, float b, float a = 1) { this.r = r; this.g = g; this.b = b; this.a = a; }
        /// <summary>Opaque white (1, 1, 1, 1).</summary>
        public static Color white { get { return new Color(1, 1, 1, 1); } }
        /// <summary>Opaque black (0, 0, 0, 1).</summary>
        public static Color black { get { return new Color(0, 0, 0, 1); } }
        /// <summary>Opaque middle gray (0.5, 0.5, 0.5, 1).</summary>
        public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1); } }
        /// <summary>Fully transparent black (0, 0, 0, 0).</summary>
        public static Color clear { get { return new Color(0, 0, 0, 0); } }
        /// <summary>"RGBA(r, g, b, a)" with at most two decimals.</summary>
        public override string ToString() { return "RGBA(" + r.ToString("0.##") + ", " + g.ToString("0.##") + ", " + b.ToString("0.##") + ", " + a.ToString("0.##") + ")"; }
    }

    /// <summary>A rectangle: its lower left corner and its size, in the units of where it came from (canvas
    /// units for a node's rect, pixels for Screen.safeArea).</summary>
    public struct Rect {
        /// <summary>The left edge.</summary>
        public float x;
        /// <summary>The bottom edge.</summary>
        public float y;
        /// <summary>The width.</summary>
        public float width;
        /// <summary>The height.</summary>
        public float height;
        /// <summary>A rectangle of its lower left corner and size.</summary>
        public Rect(float x, float y, float width, float height) { this.x = x; this.y = y; this.width = width; this.height = height; }
        /// <summary>The left edge, x.</summary>
        public float xMin { get { return x; } }
        /// <summary>The bottom edge, y.</summary>
        public float yMin { get { return y; } }
        /// <summary>The right edge, x + width.</summary>
        public float xMax { get { return x + width; } }
        /// <summary>The top edge, y + height.</summary>
        public float yMax { get { return y + height; } }
        /// <summary>(width, height).</summary>
        public Vector2 size { get { return new Vector2(width, height); } }
        /// <summary>The middle point.</summary>
        public Vector2 center { get { return new Vector2(x + width / 2, y + height / 2); } }
        /// <summary>Whether <paramref name="p"/> lies inside: the left and bottom edges count, the right
        /// and top edges do not.</summary>
        public bool Contains(Vector2 p) { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
        /// <summary>"(x:…, y:…, width:…, height:…)".</summary>
        public override string ToString() { return "(x:" + x + ", y:" + y + ", width:" + width + ", height:" + height + ")"; }
    }
}
