#include "scripthost/script_watchdog.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/system/log.h"

namespace hm {

namespace {

ScriptLimits limits;
std::atomic<double> timeLimit{5};

using namespace watched;

MonoThread* mainThread = nullptr;

std::string callName() {
    const char* owner = callOwner.load(std::memory_order_acquire);
    const char* method = callMethod.load(std::memory_order_acquire);
    std::string name = owner ? owner : "a script call";
    if (method) name += std::string(".") + method;
    return name;
}

void interrupt(std::uint64_t sequence) {
    if (callSequence.load(std::memory_order_acquire) != sequence) return;  // it has just returned
    // The runtime takes the request from any thread it knows; this one is known only meanwhile.
    MonoThread* self = mono_thread_attach(mono_get_root_domain());
    mono_thread_stop(mainThread);
    mono_thread_detach(self);
    interruptionAsked.store(true, std::memory_order_release);
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

void watch() {
    using Clock = std::chrono::steady_clock;
    std::uint64_t seen = 0;
    Clock::time_point since = Clock::now();
    bool timedOut = false, heapFull = false;
    const std::int64_t heapGuard = limits.heapLimitMiB * 1024 * 1024 / 10 * 9;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(inCall(callSequence.load(std::memory_order_relaxed)) ? 5 : 50));
        const std::uint64_t sequence = callSequence.load(std::memory_order_acquire);
        if (!inCall(sequence)) continue;
        if (sequence != seen) {
            seen = sequence;
            since = Clock::now();
            timedOut = heapFull = false;
            continue;
        }
        if (heapGuard > 0 && !heapFull && mono_gc_get_used_size() > heapGuard) {
            heapFull = true;
            Log::error("script host: " + callName() + " has filled the script heap to " +
                       std::to_string(mono_gc_get_used_size() >> 20) + " MiB of its " +
                       std::to_string(limits.heapLimitMiB) + " MiB cap; the call is interrupted");
            interrupt(sequence);
            continue;
        }
        const double limit = timeLimit.load();
        if (limit <= 0 || timedOut) continue;
        const double stuck = std::chrono::duration<double>(Clock::now() - since).count();
        if (stuck < limit) continue;
        timedOut = true;
        Log::error("script host: " + callName() + " has not returned after " + seconds(limit) +
                   " s; the call is interrupted");
        interrupt(sequence);
    }
}

}  // namespace

void watched::clearInterruption() {
    MonoClass* thread = mono_class_from_name(mono_get_corlib(), "System.Threading", "Thread");
    MonoMethod* reset = thread ? mono_class_get_method_from_name(thread, "ResetAbort", 0) : nullptr;
    if (!reset) return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(reset, nullptr, nullptr, &exception);
}

void setScriptLimits(const ScriptLimits& l) {
    limits = l;
    timeLimit.store(l.timeLimitSeconds);
}

const ScriptLimits& scriptLimits() { return limits; }

const char* internScriptName(const std::string& name) {
    static std::mutex lock;
    static std::unordered_set<std::string> names;
    std::lock_guard hold(lock);
    return names.insert(name).first->c_str();
}

void startScriptWatchdog() {
    mainThread = mono_thread_current();
    std::thread(watch).detach();
}

}  // namespace hm
