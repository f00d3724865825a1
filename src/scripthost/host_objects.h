// Host objects as script code sees them: every scene node or component handed to the script
// module gets a number (its handle), and the managed wrapper of its host class carries it. A
// handle of an object that has been destroyed reads as null on the managed side; its entry is
// released, and handles are never reused within a process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;

namespace hm {

class Object;
class ScriptDomain;

std::int64_t hostHandleOf(Object* object);  // 0 for null
Object* hostObjectOf(std::int64_t handle);   // null when unknown or destroyed
std::size_t hostHandleCount();               // entries of the handle table now
// The managed wrapper for a host object (a script component gives its script object); null for
// null.
MonoObject* wrapHost(ScriptDomain& domain, Object* object);
void forgetHostObjects();

template <class T>
T* hostAs(std::int64_t handle) {
    return dynamic_cast<T*>(hostObjectOf(handle));
}

// Text across the boundary, as UTF-8 on the host side.
std::string scriptText(MonoString* s);
MonoString* newScriptText(const std::string& s);
// Arrays of strings across the boundary.
std::vector<std::string> scriptTexts(MonoArray* array);
MonoArray* newScriptTexts(const std::vector<std::string>& texts);

}  // namespace hm
