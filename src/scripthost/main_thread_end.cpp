#include "scripthost/main_thread_end.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/profiler.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/system/log.h"
#include "scripthost/host_call.h"
#include "scripthost/script_runtime.h"
#include "scripthost/script_watchdog.h"

// The runtime's profiler type is the embedder's to define; this one keeps nothing in it.
struct _MonoProfiler {};

namespace hm {

namespace {

// The call that was running, as the watchdog names it, or nothing between calls.
std::string runningCall() {
    using namespace watched;
    if (!inCall(callSequence.load(std::memory_order_acquire))) return "between script calls";
    const char* owner = callOwner.load(std::memory_order_acquire);
    const char* method = callMethod.load(std::memory_order_acquire);
    std::string name = owner ? owner : "a script call";
    if (method) name += std::string(".") + method;
    return "in " + name;
}

bool isThreadAbort(MonoObject* exception) {
    MonoClass* k = exception ? mono_object_get_class(exception) : nullptr;
    return k && std::string_view(mono_class_get_name(k)) == "ThreadAbortException" &&
           std::string_view(mono_class_get_namespace(k)) == "System.Threading";
}

// An interruption of a direct call (a component's OnFrame, a message callback) has reached the
// handler of the thunk itself, with no script code below it on the main thread: that handler
// would raise it again and the runtime would end the thread. The abort ends here instead, so the
// thunk returns it as the call's failure, which the host reports as it reports any other, and the
// frames go on. A handler of script code (it has a token) keeps the usual rules.
void onExceptionClause(MonoProfiler*, MonoMethod* method, uint32_t, MonoExceptionEnum type, MonoObject* exception) {
    if (type != MONO_EXCEPTION_CLAUSE_NONE || !ScriptCallScope::onlyDirectCall() || !onScriptMainThread()) return;
    if (mono_method_get_token(method) != 0 || !isThreadAbort(exception)) return;
    watched::clearInterruption();
}

// The runtime detaches a thread it ends; the main thread is never detached otherwise (the
// runtime is not shut down before the process ends).
void onThreadStopped(MonoProfiler*, uintptr_t) {
    if (onScriptMainThread()) endClientForLostMainThread("a ThreadAbortException");
}

}  // namespace

void endClientForLostMainThread(const std::string& what) {
    Log::error("script host: " + what + " found no handler on the main thread (" + runningCall() +
               "); the runtime would end the main thread, so the client ends");
    std::fflush(nullptr);
    // No exit handlers: the main thread's frames are gone below the runtime's, and what they
    // hold (the scene, the session) cannot be taken down from here.
    std::_Exit(kMainThreadLostStatus);
}

void guardScriptMainThreadEnd() {
    static MonoProfiler profiler;
    MonoProfilerHandle handle = mono_profiler_create(&profiler);
    mono_profiler_set_thread_stopped_callback(handle, onThreadStopped);
    mono_profiler_set_exception_clause_callback(handle, onExceptionClause);
}

}  // namespace hm
