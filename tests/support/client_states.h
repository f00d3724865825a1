// Records the states a Pomelo client raises, with the thread each was raised on.
#pragma once

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "network/pomelo/pomelo_client.h"

namespace hm::test {

// The callback set by attach() appends under the mutex, and list() copies under it, so a test can
// read while another thread raises states. The callback keeps a pointer to this object, which must
// therefore outlive its use by the client.
struct ClientStates {
    using State = pomelo::PomeloClient::State;
    std::mutex m;
    std::vector<std::pair<State, std::thread::id>> seen;
    void attach(pomelo::PomeloClient& c) {
        c.onStateChanged([this](State s) {
            std::lock_guard lock(m);
            seen.push_back({s, std::this_thread::get_id()});
        });
    }
    std::vector<State> list() {
        std::lock_guard lock(m);
        std::vector<State> out;
        for (auto& [s, t] : seen) out.push_back(s);
        return out;
    }
    bool has(State s) {
        // list() takes the lock; holding m here as well would deadlock.
        auto l = list();
        return std::find(l.begin(), l.end(), s) != l.end();
    }
};

}  // namespace hm::test
