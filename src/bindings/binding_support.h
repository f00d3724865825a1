// What every family of call bindings shares: the domain that script calls answer for, the
// registration of one internal call, and the checks that a delegate handed over has a
// registered shape and that a host object handed in is there.
#pragma once

#include <cstdint>
#include <string>

#include "scripthost/host_calls.h"
#include "scripthost/host_objects.h"
#include "scripthost/script_runtime.h"

namespace hm {

class Node;

namespace bindings {

inline ScriptDomain& dom() { return *ScriptDomain::current(); }

// Binds the managed extern "Hollowmere.Host.<Class>::<Method>" to a host function.
void bind(const char* managedName, const void* function);

// Raises an error naming the shape into the calling script code when it is not registered.
bool requireShape(const std::string& shape);
bool requireConverter(const std::string& target);

// The node of a handle; raises a null-reference error into script code when it is gone.
Node* nodeOrRaise(std::int64_t handle);

template <class T>
T* componentOrRaise(std::int64_t handle, const char* what) {
    T* c = hostAs<T>(handle);
    if (!c) raiseIntoScript("NullReferenceException", std::string("the ") + what + " is null or destroyed");
    return c;
}

}  // namespace bindings
}  // namespace hm
