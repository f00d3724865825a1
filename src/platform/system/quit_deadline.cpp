#include "platform/system/quit_deadline.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace hm {

namespace {

int wakeFds[2] = {-1, -1};
struct sigaction previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};
double grace = 1.5;

int slotOf(int sig) { return sig == SIGINT ? 0 : 1; }

// Async-signal-safe: a byte to the clock's thread, then whatever handled the signal before.
void onQuitSignal(int sig, siginfo_t* info, void* context) {
    const char byte = static_cast<char>(sig);
    ssize_t written = ::write(wakeFds[1], &byte, 1);
    (void)written;
    const struct sigaction& before = previous[slotOf(sig)];
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
    }
}

void runClock() {
    char sig = 0;
    while (::read(wakeFds[0], &sig, 1) != 1) {
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(grace));
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void armQuitDeadline(double graceSeconds) {
    static std::once_flag once;
    std::call_once(once, [graceSeconds] {
        grace = graceSeconds;
        if (::pipe(wakeFds) != 0) return;
        bool wrapped = false;
        for (int sig : kSignals) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            // Only a handler of the client's own can be held up; the default and "ignore" stay.
            const bool handled = (now.sa_flags & SA_SIGINFO) ? now.sa_sigaction != nullptr
                                                            : (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
            if (!handled) continue;
            previous[slotOf(sig)] = now;
            struct sigaction mine {};
            mine.sa_sigaction = onQuitSignal;
            mine.sa_flags = SA_SIGINFO | (now.sa_flags & SA_RESTART);
            sigemptyset(&mine.sa_mask);
            sigaction(sig, &mine, nullptr);
            wrapped = true;
        }
        if (wrapped) std::thread(runClock).detach();
    });
}

}  // namespace hm
