// The rotation arithmetic of managed/HostApi/Math.cs for the script module: a rotation from Euler
// angles, the product of two and a vector rotated by one, done by the host's own rotation type.
#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "bindings/managed_quat.h"

namespace hm {

using bindings::bind;
using bindings::fromManaged;
using bindings::ManagedQuat;
using bindings::toManaged;

namespace {

void Quaternion_EulerOf(float x, float y, float z, ManagedQuat* out) { *out = toManaged(Quat::euler(x, y, z)); }
void Quaternion_Multiply(const ManagedQuat* a, const ManagedQuat* b, ManagedQuat* out) {
    *out = toManaged(fromManaged(*a) * fromManaged(*b));
}
void Quaternion_RotateBy(const ManagedQuat* q, const Vec3* v, Vec3* out) { *out = fromManaged(*q).rotate(*v); }

}  // namespace

void installMathBindings() {
    bind<Quaternion_EulerOf>("Quaternion::EulerOf");
    bind<Quaternion_Multiply>("Quaternion::Multiply");
    bind<Quaternion_RotateBy>("Quaternion::RotateBy");
}

}  // namespace hm
