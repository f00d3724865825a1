// Keys typed into the terminal, for the frame loop's input: when standard input is a terminal it
// is switched to reading single keys without echo (and restored at the end, also on SIGINT and
// SIGTERM), and each frame takes what has been typed without waiting. Escape sequences (arrow
// and function keys) are told apart from a lone Escape and ignored. A pause may wait for a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hm {

enum class TerminalKey { Escape, Enter, Character };

struct TypedKey {
    TerminalKey key;
    char character = 0;  // for Character
    bool operator==(const TypedKey&) const = default;
};

// The keys in bytes read from a terminal in one go.
std::vector<TypedKey> decodeTerminalKeys(std::string_view bytes);

class TerminalKeys {
public:
    explicit TerminalKeys(int fd);  // does nothing unless fd is a terminal
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    bool active() const { return active_; }
    // What has been typed since the last call; never waits.
    std::vector<TypedKey> take();
    // Waits for a key on a terminal, or for a line on any other input; false at the end of the
    // input (or without one) or once a quit signal has come, after which it never waits again.
    bool waitForKey();

private:
    int fd_;
    bool active_ = false;
    bool ended_ = false;
    bool ownInt_ = false, ownTerm_ = false;  // the handlers that restore the terminal are ours
};

}  // namespace hm
