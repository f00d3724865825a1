#include "scripthost/main_thread_context.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "scripthost/script_failures.h"
#include "scripthost/script_runtime.h"
#include "scripthost/unobserved_tasks.h"

namespace hm {

namespace {

MonoMethod* contextMethod(ScriptDomain& domain, const char* name, int args) {
    MonoClass* k = domain.hostClass("MainThreadContext");
    return k ? mono_class_get_method_from_name(k, name, args) : nullptr;
}

}  // namespace

void MainThreadContextPump::onFrame() {
    if (!ScriptDomain::live(generation_)) {
        destroy();  // its module is gone, and with it everything that was posted
        return;
    }
    if (!afterEntry_) {
        afterEntry_ = true;  // the first frame after the module's entry
        watchUnobservedTasksNow(generation_);
    }
    if (!runPending_) return;
    double now = scene()->clock().time();
    auto frame = static_cast<std::int64_t>(scene()->clock().frame());
    void* args[] = {&now, &frame};
    MonoObject* exception = nullptr;
    {
        // Through the runtime's invoke, so that the time limit can interrupt a continuation.
        ScriptCallScope inScript("Hollowmere.Host.MainThreadContext", "RunPending");
        mono_runtime_invoke(static_cast<MonoMethod*>(runPending_), nullptr, args, &exception);
    }
    if (exception) afterFailedScriptCall();
    // Failures of the continuations are reported one by one inside, an interruption by the time
    // limit too (naming the script method); anything else here is a fault of the pump itself.
    if (exception && std::string(mono_class_get_name(mono_object_get_class(exception))) != "ThreadAbortException")
        reportScriptFailure("Hollowmere.Host.MainThreadContext.RunPending", ScriptDomain::describe(exception));
}

void installMainThreadContext(ScriptDomain& domain, Node& holder) {
    for (auto* pump : holder.getComponents<MainThreadContextPump>())
        if (pump->generation() == domain.generation()) return;
    MonoMethod* install = contextMethod(domain, "Install", 0);
    MonoMethod* run = contextMethod(domain, "RunPending", 2);
    if (!install || !run) {
        Log::error("script host: the host API has no main-thread context; await resumes off the main thread");
        return;
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(install, nullptr, nullptr, &exception);
    if (exception) {
        Log::error("script host: the main-thread context was not installed: " + ScriptDomain::describe(exception));
        return;
    }
    watchUnobservedTasksSoon(domain);
    auto* pump = holder.addComponent<MainThreadContextPump>();
    pump->generation_ = domain.generation();
    pump->runPending_ = run;
}

}  // namespace hm
