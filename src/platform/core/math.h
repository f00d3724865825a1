// Small value types for placing nodes: 2- and 3-component vectors, rotations as unit
// quaternions, rays and planes. Angles are in degrees at the interface.
#pragma once

#include <cmath>
#include <optional>

namespace hm {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3, Vec3) = default;
    static Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
};

struct Quat {
    float w = 1, x = 0, y = 0, z = 0;

    static Quat axisAngle(Vec3 axis, float degrees);
    // Rotation by z, then x, then y (degrees), as scene tools usually compose Euler angles.
    static Quat euler(float xDeg, float yDeg, float zDeg);

    friend Quat operator*(Quat a, Quat b);
    Vec3 rotate(Vec3 v) const;
    Quat inverse() const { return {w, -x, -y, -z}; }
    Quat normalized() const;
};

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// The point where the line through the ray meets the plane through `point` with normal `normal`;
// none when the ray runs parallel to the plane. With forwardOnly, points behind the origin miss.
std::optional<Vec3> intersectPlane(const Ray& ray, Vec3 point, Vec3 normal, bool forwardOnly);

}  // namespace hm
