#include "scripthost/script_watchdog.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/profiler.h>
#include <mono/metadata/threads.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/system/log.h"
#include "scripthost/host_call.h"

// The runtime's profiler type is the embedder's to define; the heap guard keeps nothing in it.
struct _MonoProfiler {};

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
    mono_thread_stop(mainThread);
    interruptionAsked.store(true, std::memory_order_release);
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// The heap guard. The runtime aborts the whole process when a collection finds no room left under
// the cap (it cannot even make the exception it means to raise), so a call that fills the heap is
// stopped at the end of a collection, on the collecting thread, while the nursery is empty and the
// cap still leaves room to raise and unwind. A poll from the watchdog's thread came milliseconds
// late, and a call allocating in a tight loop reached the cap in between.
// The margin: the cap counts the nursery too (the runtime's default of 4 MiB), so the heap a resize
// reports never comes nearer the cap than that, and the interruption's own path needs a little
// more. With a call filling the heap with small objects on a machine loaded four times over, 5 MiB
// still let the runtime abort and 6 MiB never did; 8 MiB leaves room for a heap cut up otherwise.
// A large block that does not fit under the cap still gets the runtime's OutOfMemoryException,
// which the module may catch.
constexpr std::int64_t kHeapMarginBytes = 8 << 20;
std::int64_t heapGuardBytes() {
    const std::int64_t cap = limits.heapLimitMiB * 1024 * 1024;
    return cap > 2 * kHeapMarginBytes ? cap - kHeapMarginBytes : cap / 2;
}

// Written by the collecting thread only (one collection runs at a time); atomics all the same,
// as the runtime's lock between collections on different threads is not one the checker sees.
std::atomic<std::int64_t> heapSize{0};           // the heap's size as the last resize reported it
std::atomic<std::int64_t> heapAtLastCollection{0};
std::atomic<std::uint64_t> heapBaseCall{0};      // the call whose heap at its start is heapBase
std::atomic<std::int64_t> heapBase{0};

// The collector asks the watchdog for the interruption (the runtime raises it only from another
// thread) and, on the main thread, waits until it has been asked: the call then cannot allocate
// again before the request is pending, and the runtime raises it as the allocation returns.
// Never destroyed: the watchdog's thread waits on them until the process ends, and a condition
// destroyed at exit under a waiter would hold the exit up for good.
std::mutex& heapLock = *new std::mutex;
std::condition_variable& heapWake = *new std::condition_variable;      // the watchdog waits on it between its polls
std::condition_variable& heapAnswered = *new std::condition_variable;  // the collecting main thread waits on it
std::uint64_t heapFullCall = 0, heapHandledCall = 0;  // under heapLock
std::int64_t heapFullBytes = 0;

void onHeapResize(MonoProfiler*, uintptr_t size) { heapSize.store(static_cast<std::int64_t>(size), std::memory_order_relaxed); }

void onCollection(MonoProfiler*, MonoProfilerGCEvent event, uint32_t, mono_bool) {
    // The world runs again, but the allocation that started this collection holds the heap's lock
    // until it returns: no call into the runtime here (its heap figures among them), only the
    // size the resize reported.
    if (event != MONO_GC_EVENT_POST_START_WORLD_UNLOCKED) return;
    const std::int64_t size = heapSize.load(std::memory_order_relaxed);
    const std::int64_t before = heapAtLastCollection.exchange(size, std::memory_order_relaxed);
    const std::uint64_t sequence = callSequence.load(std::memory_order_acquire);
    if (!inCall(sequence) || limits.heapLimitMiB <= 0) return;
    if (heapBaseCall.load(std::memory_order_relaxed) != sequence) {
        heapBaseCall.store(sequence, std::memory_order_relaxed);
        heapBase.store(before, std::memory_order_relaxed);
    }
    // A heap left full of garbage by an earlier call is not this call's doing: only a call under
    // which the heap has grown past the guard is stopped.
    if (size <= heapGuardBytes() || size <= heapBase.load(std::memory_order_relaxed)) return;
    std::unique_lock hold(heapLock);
    if (heapFullCall == sequence) return;
    heapFullCall = sequence;
    heapFullBytes = size;
    heapWake.notify_one();
    if (!onScriptMainThread()) return;
    // Bounded: should the watchdog not answer, the call goes on as it would have without the guard.
    heapAnswered.wait_for(hold, std::chrono::seconds(2), [&] { return heapHandledCall == sequence; });
}

void installHeapGuard() {
    static MonoProfiler profiler;
    MonoProfilerHandle handle = mono_profiler_create(&profiler);
    mono_profiler_set_gc_resize_callback(handle, onHeapResize);
    mono_profiler_set_gc_event_callback(handle, onCollection);
}

// A call that has filled the heap, named and interrupted; the collecting thread is told.
void answerFullHeap(std::unique_lock<std::mutex>& hold) {
    const std::uint64_t sequence = heapFullCall;
    const std::int64_t bytes = heapFullBytes;
    hold.unlock();
    if (callSequence.load(std::memory_order_acquire) == sequence) {
        Log::error("script host: " + callName() + " has filled the script heap to " + std::to_string(bytes >> 20) +
                   " MiB of its " + std::to_string(limits.heapLimitMiB) + " MiB cap; the call is interrupted");
        interrupt(sequence);
    }
    hold.lock();
    heapHandledCall = sequence;
    heapAnswered.notify_all();
}

void watch() {
    using Clock = std::chrono::steady_clock;
    // Attached once, for good: a thread attaches by allocating, and the heap guard's request comes
    // while the collecting thread still holds the heap's lock.
    mono_thread_attach(mono_get_root_domain());
    std::uint64_t seen = 0;
    Clock::time_point since = Clock::now();
    bool timedOut = false;
    std::unique_lock hold(heapLock);
    for (;;) {
        const auto period = std::chrono::milliseconds(inCall(callSequence.load(std::memory_order_relaxed)) ? 5 : 50);
        heapWake.wait_for(hold, period, [] { return heapFullCall != heapHandledCall; });
        if (heapFullCall != heapHandledCall) {
            answerFullHeap(hold);
            continue;
        }
        const std::uint64_t sequence = callSequence.load(std::memory_order_acquire);
        if (!inCall(sequence)) continue;
        if (sequence != seen) {
            seen = sequence;
            since = Clock::now();
            timedOut = false;
            continue;
        }
        const double limit = timeLimit.load();
        if (limit <= 0 || timedOut) continue;
        const double stuck = std::chrono::duration<double>(Clock::now() - since).count();
        if (stuck < limit) continue;
        timedOut = true;
        hold.unlock();
        Log::error("script host: " + callName() + " has not returned after " + seconds(limit) +
                   " s; the call is interrupted");
        interrupt(sequence);
        hold.lock();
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
    if (limits.heapLimitMiB > 0) installHeapGuard();
    std::thread(watch).detach();
}

}  // namespace hm
