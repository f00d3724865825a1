// Runs frames of a test world until a condition holds, for tests whose transfers wait on real
// sockets: between frames it yields a millisecond to the server threads. The frame clock stays
// virtual; only the sockets take real time. Gives up after `limitSeconds` of real time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "support/world.h"

namespace hm::test {

inline bool runUntil(World& w, const std::function<bool()>& done, double limitSeconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        w.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace hm::test
