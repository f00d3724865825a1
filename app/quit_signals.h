// The signals that end a run of the client: an interrupt (Ctrl-C), a termination and a closed
// terminal (a hang-up). They are caught, also where the parent left them ignored, so that a run
// ends between frames with its last line and removes what it made, and a wait for a key ends at
// once. Catch them before anything else installs handlers of its own (a window's library keeps
// handlers it finds in place).
#pragma once

#include <string>

namespace hm {

void catchQuitSignals();

// The first of those signals that came; 0 while none has.
int quitSignal();

// Readable once one of them has come (a wait that polls it cannot miss a signal that comes just
// before it begins); -1 before catchQuitSignals.
int quitSignalWakeFd();

// "SIGINT", "SIGTERM", "SIGHUP" (else "signal N").
std::string signalName(int sig);

}  // namespace hm
