// Host objects as script code sees them: every scene node or component handed to the script
// module gets a number (its handle), and the managed wrapper of its host class carries it. A
// handle of an object that has been destroyed reads as null on the managed side.
#pragma once

#include <cstdint>

typedef struct _MonoObject MonoObject;

namespace hm {

class Object;
class ScriptDomain;

std::int64_t hostHandleOf(Object* object);  // 0 for null
Object* hostObjectOf(std::int64_t handle);   // null when unknown or destroyed
// The managed wrapper for a host object (a script component gives its script object); null for
// null.
MonoObject* wrapHost(ScriptDomain& domain, Object* object);
void forgetHostObjects();

}  // namespace hm
