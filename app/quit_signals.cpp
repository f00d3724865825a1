#include "app/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace hm {

namespace {

volatile std::sig_atomic_t first = 0;
int wake[2] = {-1, -1};

extern "C" void onQuitSignal(int sig) {
    if (first == 0) first = sig;
    if (wake[1] >= 0) {
        const char byte = 1;
        ssize_t n = ::write(wake[1], &byte, 1);  // async-signal-safe; a full pipe has woken enough
        (void)n;
    }
}

}  // namespace

void catchQuitSignals() {
    if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    struct sigaction quit {};
    quit.sa_handler = onQuitSignal;
    sigemptyset(&quit.sa_mask);
    quit.sa_flags = 0;  // no restart: a blocking wait returns with EINTR and looks at the flag
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaction(sig, &quit, nullptr);
}

int quitSignal() { return first; }

int quitSignalWakeFd() { return wake[0]; }

std::string signalName(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(sig);
    }
}

}  // namespace hm
