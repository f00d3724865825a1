// The stepwise tasks of script components, twin of managed/HostApi/Behaviour.cs: a script iterator
// started as a task of its component (held by number) and stopped by that number.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <exception>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_task.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

std::int64_t Task_Start(std::int64_t adaptor, MonoObject* routine) {
    auto* sb = hostAs<ScriptBehaviour>(adaptor);
    if (!sb || !routine) {
        raiseIntoScript("NullReferenceException", "StartTask: no component or no routine");
        return 0;
    }
    if (!dom().registrations.hasAdaptor("StepwiseTask")) {
        raiseIntoScript("InvalidOperationException", "no cross-binding adaptor is registered for StepwiseTask");
        return 0;
    }
    TaskHandle t;
    try {
        t = sb->startTask(runScriptIterator(sb, &dom(), mono_gchandle_new(routine, 0)));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return 0;
    }
    return keepScriptTask(t);
}
void Task_Stop(std::int64_t adaptor, std::int64_t id) {
    auto* sb = hostAs<ScriptBehaviour>(adaptor);
    auto it = scriptTasks().find(id);
    if (sb && it != scriptTasks().end()) sb->stopTask(it->second);
}

}  // namespace

void installBehaviourBindings() {
    bind<Task_Start>("TaskCalls::StartTask");
    bind<Task_Stop>("TaskCalls::StopTask");
}

}  // namespace hm
