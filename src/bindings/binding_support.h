// What every family of call bindings shares: the domain that script calls answer for, the
// binding of one internal call (through the script host's main-thread guard), and the checks that
// a delegate handed over has a registered shape and that a host object handed in is there.
#pragma once

#include <cstdint>
#include <string>

#include "scripthost/host_call.h"
#include "scripthost/host_objects.h"
#include "scripthost/raise_into_script.h"
#include "scripthost/script_runtime.h"
#include "scripthost/script_scene.h"

namespace hm {

class Node;

namespace bindings {

inline ScriptDomain& dom() { return *ScriptDomain::current(); }

// Binds the managed extern "Hollowmere.Host.<Class>::<Method>" to the host function F.
template <auto F>
void bind(const char* managedName) {
    bindHostCall<F>(managedName);
}

// Binds a host function that is safe from any thread (it only hands work to the dispatcher or
// the worker front): script threads may call it.
template <auto F>
void bindFromAnyThread(const char* managedName) {
    bindHostCallFromAnyThread<F>(managedName);
}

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
