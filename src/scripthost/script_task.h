// The stepwise-task adaptor: a script iterator (a method of the module that yields) runs as a
// host stepwise task of a component. What it yields maps onto the host's waits: null waits one
// frame, a WaitSeconds the given seconds of frame time, an EndOfFrame the end of the frame, an
// HttpTransfer until it has finished, and another iterator runs as a task of its own that this
// one waits for (and that ends with it).
//
// However the task ends (its iterator is done, it fails, it is stopped by its handle, or its
// owner is destroyed), the iterator is disposed once, so its finally blocks run; a task whose
// domain generation is gone calls nothing.
#pragma once

#include <cstdint>

#include "platform/tasks/task.h"

typedef struct _MonoObject MonoObject;

namespace hm {

class Component;
class ScriptDomain;

// Runs the iterator held by the GC handle (freed when the task ends).
Task runScriptIterator(Component* owner, ScriptDomain* domain, std::uint32_t iteratorHandle);

}  // namespace hm
