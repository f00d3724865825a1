// The stepwise-task adaptor: a script iterator (a method of the module that yields) runs as a
// host stepwise task of a component. What it yields maps onto the host's waits: null waits one
// frame, a WaitSeconds the given seconds of frame time, an EndOfFrame the end of the frame, an
// host object that a binding waits on (an HttpTransfer until it has finished), and another iterator runs as a task of its own that this
// one waits for (and that ends with it).
//
// However the task ends (its iterator is done, it fails, it is stopped by its handle, or its
// owner is destroyed), the iterator is disposed once, so its finally blocks run; a task whose
// domain generation is gone calls nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/tasks/task.h"

typedef struct _MonoObject MonoObject;

namespace hm {

class Component;
class ScriptDomain;

// Runs the iterator held by the GC handle (freed when the task ends).
Task runScriptIterator(Component* owner, ScriptDomain* domain, std::uint32_t iteratorHandle);

// Stepwise tasks that script code holds by number (script iterators, timed actions).
std::int64_t keepScriptTask(const TaskHandle& task);
std::map<std::int64_t, TaskHandle>& scriptTasks();

// A host type that an iterator may yield to wait on it (an HTTP transfer): the condition read off
// the yielded object, which the task waits for, checked once a frame.
using YieldWait = std::function<bool()> (*)(MonoObject* yielded);
void addYieldWait(const std::string& hostTypeName, YieldWait wait);

}  // namespace hm
