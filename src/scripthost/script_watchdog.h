// Watches the main thread's calls into script code from a thread of its own. A call that has not
// returned after the time limit is named in the log and interrupted (the runtime raises a
// ThreadAbortException into it, which the host clears once the call has unwound, so the module
// runs on). A call that fills the script heap to near its cap is interrupted the same way, before
// the runtime runs out. The limits are real time and real bytes: a spinning call lets no frame pass.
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

// The outermost call into script code on the main thread starts and ends (ScriptCallScope).
void enterWatchedCall(const char* owner, const char* method);
void leaveWatchedCall();

// Started with the runtime, on the main thread.
void startScriptWatchdog();

}  // namespace hm
