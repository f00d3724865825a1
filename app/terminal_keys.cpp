#include "app/terminal_keys.h"

#include <poll.h>
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "app/quit_signals.h"

namespace hm {

std::vector<TypedKey> decodeTerminalKeys(std::string_view b) {
    std::vector<TypedKey> keys;
    for (std::size_t i = 0; i < b.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == 0x1b) {
            if (i + 1 < b.size() && (b[i + 1] == '[' || b[i + 1] == 'O')) {
                // CSI: parameters and intermediates up to a final byte in @..~; SS3: one byte.
                std::size_t j = i + 2;
                if (b[i + 1] == '[')
                    while (j < b.size() && !(b[j] >= 0x40 && b[j] <= 0x7e)) ++j;
                i = j < b.size() ? j : b.size() - 1;
                continue;
            }
            keys.push_back({TerminalKey::Escape});
        } else if (c == '\r' || c == '\n') {
            keys.push_back({TerminalKey::Enter});
        } else if (c >= 0x20 && c < 0x7f) {
            keys.push_back({TerminalKey::Character, static_cast<char>(c)});
        }
    }
    return keys;
}

namespace {

// The terminal's settings before the keys were taken over, for the signal handler as well.
termios saved;
int savedFd = -1;

void restore() {
    if (savedFd >= 0) ::tcsetattr(savedFd, TCSANOW, &saved);
}

extern "C" void restoreAndDie(int sig) {
    restore();  // tcsetattr is async-signal-safe
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

TerminalKeys::TerminalKeys(int fd) : fd_(fd) {
    if (savedFd >= 0 || !::isatty(fd) || ::tcgetattr(fd, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // signals (Ctrl-C) stay on
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) return;
    savedFd = fd;
    active_ = true;
    // A signal the program ends on by its default action restores the terminal first; one the
    // program catches ends the run normally, and the destructor restores it.
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL) {
            std::signal(sig, restoreAndDie);
            (sig == SIGINT ? ownInt_ : ownTerm_) = true;
        }
    }
}

TerminalKeys::~TerminalKeys() {
    if (!active_) return;
    restore();
    savedFd = -1;
    if (ownInt_) std::signal(SIGINT, SIG_DFL);
    if (ownTerm_) std::signal(SIGTERM, SIG_DFL);
}

std::vector<TypedKey> TerminalKeys::take() {
    if (!active_) return {};
    std::string bytes;
    char buf[64];
    for (;;) {
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > 4096) break;
    }
    return decodeTerminalKeys(bytes);
}

bool TerminalKeys::waitForKey() {
    while (!ended_) {
        // A quit signal ends the wait, also one that came just before it began.
        pollfd p[2] = {{fd_, POLLIN, 0}, {quitSignalWakeFd(), POLLIN, 0}};
        if (quitSignal() != 0) break;
        int r = ::poll(p, p[1].fd >= 0 ? 2 : 1, -1);
        if (quitSignal() != 0) break;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (p[0].revents & (POLLNVAL | POLLERR))) break;
        char c = 0;
        ssize_t n = ::read(fd_, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;               // the end of the input, or a terminal hung up
        if (active_ || c == '\n') return true;  // a terminal's key, or a whole line read
    }
    ended_ = true;
    return false;
}

}  // namespace hm
