// The session client's log prefix, and the guard around what it calls of its user's code (state
// handlers, on-connected, handshake, response and push callbacks): whatever that code throws is
// logged, never let through to the client thread or the caller.
#pragma once

#include <exception>
#include <string>

#include "platform/system/log.h"

namespace hm::pomelo {

inline constexpr const char* kLog = "game server session: ";

template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::error(std::string(kLog) + what + " failed: " + e.what());
    } catch (...) {
        Log::error(std::string(kLog) + what + " failed with something that is not a standard exception");
    }
}

}  // namespace hm::pomelo
