#include "scripthost/main_thread_end.h"

#include <mono/metadata/profiler.h>

#include <cstdio>
#include <cstdlib>

#include "platform/system/log.h"
#include "scripthost/host_call.h"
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
}

}  // namespace hm
