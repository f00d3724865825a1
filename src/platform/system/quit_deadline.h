// The deadline after an interrupt or a termination: the client ends between frames when SIGINT or
// SIGTERM comes, but a main thread held by code that does not return (a script call that spins)
// never reaches the next frame. Once armed, such a signal also starts a clock (a kernel timer that
// raises SIGALRM, which the client keeps for it); if the process is still there after the grace
// time, it is ended by the signal's default action (the usual status of a process ended by that
// signal).
#pragma once

namespace hm {

// Wraps the handlers installed now for SIGINT and SIGTERM (an ignored signal stays ignored; one
// with the default action already ends the process). Safe to call more than once.
void armQuitDeadline(double graceSeconds = 1.5);

}  // namespace hm
