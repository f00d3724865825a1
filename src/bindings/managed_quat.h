// A rotation as the managed Quaternion struct lays it out (w last); the host's keeps w first, so
// rotations are reordered as they cross.
#pragma once

#include "platform/core/math.h"

namespace hm::bindings {

struct ManagedQuat {
    float x, y, z, w;
};
inline Quat fromManaged(const ManagedQuat& q) { return {q.w, q.x, q.y, q.z}; }
inline ManagedQuat toManaged(Quat q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace hm::bindings
