#include "app/quit_signals.h"

#include <csignal>

namespace hm {

namespace {

volatile std::sig_atomic_t first = 0;

extern "C" void onQuitSignal(int sig) {
    if (first == 0) first = sig;
}

}  // namespace

void catchQuitSignals() {
    struct sigaction quit {};
    quit.sa_handler = onQuitSignal;
    sigemptyset(&quit.sa_mask);
    quit.sa_flags = 0;  // no restart: a blocking wait returns with EINTR and looks at the flag
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaction(sig, &quit, nullptr);
}

int quitSignal() { return first; }

std::string signalName(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(sig);
    }
}

}  // namespace hm
