#include "platform/system/quit_deadline.h"

#include <signal.h>

#include <cmath>
#include <ctime>
#include <mutex>

namespace hm {

namespace {

struct sigaction previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};
itimerspec graceTime{};  // one shot
timer_t deadline;
volatile sig_atomic_t quitSignal = 0;  // the first one that came

int slotOf(int sig) { return sig == SIGINT ? 0 : 1; }

// The grace time is over: the quit signal's default action ends the process.
void onDeadline(int) {
    const int sig = quitSignal;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Async-signal-safe: the first quit signal starts the clock, then whatever handled the signal
// before runs.
void onQuitSignal(int sig, siginfo_t* info, void* context) {
    if (quitSignal == 0) {
        quitSignal = sig;
        timer_settime(deadline, 0, &graceTime, nullptr);
    }
    const struct sigaction& before = previous[slotOf(sig)];
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
    }
}

// The clock is the kernel's: a timer that raises SIGALRM, so no thread waits for a signal that
// may never come.
bool makeClock() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    if (timer_create(CLOCK_MONOTONIC, &event, &deadline) != 0) return false;
    struct sigaction alarm {};
    alarm.sa_handler = onDeadline;
    sigemptyset(&alarm.sa_mask);
    sigaction(SIGALRM, &alarm, nullptr);
    return true;
}

}  // namespace

void armQuitDeadline(double graceSeconds) {
    static std::once_flag once;
    std::call_once(once, [graceSeconds] {
        const double grace = graceSeconds > 0 ? graceSeconds : 0.001;
        graceTime.it_value.tv_sec = static_cast<time_t>(grace);
        graceTime.it_value.tv_nsec = static_cast<long>((grace - std::floor(grace)) * 1e9);
        bool clock = false;
        for (int sig : kSignals) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            // Only a handler of the client's own can be held up; the default and "ignore" stay.
            const bool handled = (now.sa_flags & SA_SIGINFO) ? now.sa_sigaction != nullptr
                                                            : (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
            if (!handled) continue;
            if (!clock && !(clock = makeClock())) return;  // without a clock the handlers stay as they are
            previous[slotOf(sig)] = now;
            struct sigaction mine {};
            mine.sa_sigaction = onQuitSignal;
            mine.sa_flags = SA_SIGINFO | (now.sa_flags & SA_RESTART);
            sigemptyset(&mine.sa_mask);
            sigaction(sig, &mine, nullptr);
        }
    });
}

}  // namespace hm
