// The main thread runs the frames: it must never end while the process lives. The runtime ends a
// thread on which an exception found no handler (an interruption among them), and the process's
// main thread ended that way leaves a process of helper threads that never exits. An interruption
// of a direct call from the host (a component's OnFrame, a message callback through a thunk) ends
// in the thunk's own handler instead, and the call fails like any other; should the runtime end
// the main thread by another path, that is turned into one clear log line and the end of the
// process, with status 1.
#pragma once

#include <string>

namespace hm {

// The exit status of a client whose main thread the script runtime would have ended.
inline constexpr int kMainThreadLostStatus = 1;

// Installed once as the runtime starts, on the main thread (which has the runtime report the
// handlers an exception enters from its start on): should the runtime end this thread by any
// path, the process ends instead.
void guardScriptMainThreadEnd();

// Logs `what` (the exception that found no handler) and ends the process. Main thread only.
[[noreturn]] void endClientForLostMainThread(const std::string& what);

}  // namespace hm
