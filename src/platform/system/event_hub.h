// A hub of typed events that a subsystem reports (its phases, what it stored, what it answered)
// and whoever watches the client subscribes to, so that watchers need not read the log's lines.
// Safe to use from any thread: a handler runs on the thread that emits, and never after its
// subscription has been dropped; handlers must be short and must not wait for other threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace hm {

// Keeps a handler subscribed while it lives; dropping it (or reset()) ends the subscription.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset() {
        if (auto end = std::exchange(end_, nullptr)) end();
    }

private:
    std::function<void()> end_;
};

template <class Event>
class EventHub {
public:
    using Handler = std::function<void(const Event&)>;

    EventHub() : state_(std::make_shared<State>()) {}

    [[nodiscard]] Subscription subscribe(Handler handler) {
        std::lock_guard lock(state_->mutex);
        const std::uint64_t id = ++state_->lastId;
        state_->handlers.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
        // The subscription may outlive the hub (a static one at the process's end).
        return Subscription([weak = std::weak_ptr<State>(state_), id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase_if(state->handlers, [id](const auto& h) { return h.first == id; });
            }
        });
    }

    bool watched() const {
        std::lock_guard lock(state_->mutex);
        return !state_->handlers.empty();
    }

    // The handlers run in the order they subscribed, one emission at a time: watchers see the
    // events of all threads in one order.
    void emit(const Event& event) const {
        std::lock_guard lock(state_->mutex);
        // A copy: a handler may subscribe or drop a subscription on this thread.
        auto handlers = state_->handlers;
        for (auto& h : handlers)
            if (std::find(state_->handlers.begin(), state_->handlers.end(), h) != state_->handlers.end()) (*h.second)(event);
    }

private:
    struct State {
        std::recursive_mutex mutex;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>> handlers;
        std::uint64_t lastId = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace hm
