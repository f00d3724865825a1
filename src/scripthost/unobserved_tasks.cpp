#include "scripthost/unobserved_tasks.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/system/log.h"
#include "scripthost/script_runtime.h"

// The runtime's profiler type is the embedder's to define; this one keeps nothing in it.
struct _MonoProfiler {};

namespace hm {

namespace {

// The subscription a domain still waits for (one domain runs the module at a time).
struct Waiting {
    MonoDomain* domain = nullptr;
    MonoMethod* subscribe = nullptr;
    std::uint64_t generation = 0;
};

std::mutex gate;
Waiting waiting;                      // guarded by gate
std::atomic<bool> anyWaiting{false};  // read by every finalizer run: no lock on the common path

template <class Match>
Waiting take(Match match) {
    std::lock_guard lock(gate);
    if (!waiting.domain || !match(waiting)) return {};
    Waiting taken = waiting;
    waiting = {};
    anyWaiting.store(false, std::memory_order_release);
    return taken;
}

// On the main thread or the finalizer thread; the subscription itself is made once per domain
// in managed code, whichever thread comes first.
void subscribe(const Waiting& w) {
    MonoDomain* was = mono_domain_get();
    if (was != w.domain) mono_domain_set(w.domain, false);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(w.subscribe, nullptr, nullptr, &exception);
    const std::string failure = exception ? ScriptDomain::describe(exception) : "";
    if (was != w.domain) mono_domain_set(was, false);
    if (exception) Log::error("script host: a faulted task that nobody awaits will not be reported: " + failure);
}

// Right before a finalizer runs, in the domain of its object: a task's unobserved failure is
// reported by one, so the subscription comes first.
void onFinalizing(MonoProfiler*, MonoObject* object) {
    if (!anyWaiting.load(std::memory_order_acquire)) return;
    MonoDomain* domain = mono_object_get_domain(object);
    Waiting w = take([domain](const Waiting& x) { return x.domain == domain; });
    if (w.domain) subscribe(w);
}

}  // namespace

void watchUnobservedTasksSoon(ScriptDomain& domain) {
    static std::once_flag hooked;
    std::call_once(hooked, [] {
        static MonoProfiler profiler;
        mono_profiler_set_gc_finalizing_object_callback(mono_profiler_create(&profiler), onFinalizing);
    });
    MonoClass* k = domain.hostClass("MainThreadContext");
    MonoMethod* method = k ? mono_class_get_method_from_name(k, "WatchUnobservedTasks", 0) : nullptr;
    if (!method) {
        Log::error("script host: the host API cannot report faulted tasks that nobody awaits");
        return;
    }
    std::lock_guard lock(gate);
    waiting = {domain.raw(), method, domain.generation()};
    anyWaiting.store(true, std::memory_order_release);
}

void watchUnobservedTasksNow(std::uint64_t generation) {
    if (!anyWaiting.load(std::memory_order_acquire)) return;
    Waiting w = take([generation](const Waiting& x) { return x.generation == generation; });
    if (w.domain) subscribe(w);
}

void forgetUnobservedTasksWatch(std::uint64_t generation) {
    take([generation](const Waiting& x) { return x.generation == generation; });
}

}  // namespace hm
