/*
 * Builds, combines and applies rotations and meets rays with planes. rotate() and inverse() rely
 * on unit quaternions, which axisAngle() yields for an axis of any length.
 */
#include "platform/core/math.h"

#include <numbers>

namespace hm {

Quat Quat::axisAngle(Vec3 axis, float degrees) {
    float len = std::sqrt(Vec3::dot(axis, axis));
    if (len == 0) return {};
    // Half the angle in radians: 90 degrees gives pi/4. Dividing the sine by the length normalises
    // the axis.
    float half = degrees * std::numbers::pi_v<float> / 360.0f;
    float s = std::sin(half) / len;
    return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    // The rightmost factor acts first on a vector.
    return axisAngle({0, 1, 0}, yDeg) * axisAngle({1, 0, 0}, xDeg) * axisAngle({0, 0, 1}, zDeg);
}

Quat operator*(Quat a, Quat b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Vec3 Quat::rotate(Vec3 v) const {
    // v' = q v q^-1, expanded.
    Vec3 u{x, y, z};
    Vec3 t = Vec3{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x} * 2.0f;
    Vec3 c{u.y * t.z - u.z * t.y, u.z * t.x - u.x * t.z, u.x * t.y - u.y * t.x};
    return v + t * w + c;
}

Quat Quat::normalized() const {
    float n = std::sqrt(w * w + x * x + y * y + z * z);
    if (n == 0) return {};
    return {w / n, x / n, y / n, z / n};
}

std::optional<Vec3> intersectPlane(const Ray& ray, Vec3 point, Vec3 normal, bool forwardOnly) {
    float denom = Vec3::dot(ray.direction, normal);
    if (std::fabs(denom) < 1e-6f) return std::nullopt;
    // Measured in lengths of the direction, which need not be a unit vector; negative means behind
    // the origin.
    float t = Vec3::dot(point - ray.origin, normal) / denom;
    if (forwardOnly && t < 0) return std::nullopt;
    return ray.origin + ray.direction * t;
}

}  // namespace hm
