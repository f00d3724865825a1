// Watches the main thread's calls into script code from a thread of its own. A call that has not
// returned after the time limit is named in the log and interrupted (the runtime raises a
// ThreadAbortException into it, which the host clears once the call has unwound, so the module
// runs on). A call that fills the script heap to near its cap is interrupted the same way; that is
// noticed at the end of each collection, on the collecting thread, before the runtime runs out.
// The limits are real time and real bytes: a spinning call lets no frame pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace hm {

struct ScriptLimits {
    double timeLimitSeconds = 5;       // 0: calls are not timed
    std::int64_t heapLimitMiB = 512;   // the managed heap's cap; 0: the runtime's own (no cap)
};
// Set before the runtime starts (the heap cap is fixed then); the time limit may change later.
void setScriptLimits(const ScriptLimits& limits);
const ScriptLimits& scriptLimits();

// A name that lives as long as the process, for naming a call that does not return.
const char* internScriptName(const std::string& name);

// What the watchdog reads of the main thread's current call. Written by the main thread only;
// inline because every call into script code (each script component's frame) writes it.
namespace watched {
// Counts the outermost calls' starts and ends: odd while a call runs (one word says both whether
// a call runs and which one, so a call pays one ordered store at each end).
inline std::atomic<std::uint64_t> callSequence{0};
inline bool inCall(std::uint64_t sequence) { return sequence & 1; }
inline std::atomic<const char*> callOwner{nullptr};
inline std::atomic<const char*> callMethod{nullptr};
// Set by the watchdog once it has asked for an interruption; the main thread clears the request.
inline std::atomic<bool> interruptionAsked{false};
// The abort stays requested on the main thread after the call has unwound; cleared here, the
// next call into the module runs normally.
void clearInterruption();
}  // namespace watched

// The outermost call into script code on the main thread starts and ends (ScriptCallScope).
inline void enterWatchedCall(const char* owner, const char* method) {
    watched::callOwner.store(owner, std::memory_order_relaxed);
    watched::callMethod.store(method, std::memory_order_relaxed);
    // Released after the names: a watchdog that sees the call running reads its names.
    watched::callSequence.store(watched::callSequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

inline void leaveWatchedCall() {
    watched::callSequence.store(watched::callSequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    // A plain read first: the locked exchange is paid only when the watchdog has asked.
    if (watched::interruptionAsked.load(std::memory_order_acquire) &&
        watched::interruptionAsked.exchange(false, std::memory_order_acq_rel))
        watched::clearInterruption();
}

// Started with the runtime, on the main thread.
void startScriptWatchdog();

}  // namespace hm
