#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "network/network.h"
#include "platform/frame/frame_clock.h"
#include "platform/scene/scene.h"
#include "platform/system/device.h"
#include "platform/system/thread_pool.h"

namespace hm {

std::atomic<Network*> Network::_instance{nullptr};
std::atomic<int> Network::maxThreads{8};
std::atomic<Network::Queues*> Network::queues_{nullptr};
std::vector<std::unique_ptr<Network::Queues>> Network::allQueues_;
std::atomic<int> Network::numThreads{0};

void Network::onCreate() {
    device().sleepTimeout = SleepTimeout::NeverSleep;
    waitObj.reset();
    isConnected = false;
    auto q = std::make_unique<Queues>();
    q->clock = &scene()->clock();
    mine_ = q.get();
    allQueues_.push_back(std::move(q));  // kept for good; see Queues
    queues_.store(mine_, std::memory_order_release);
    _instance.store(this, std::memory_order_release);
}

void Network::onDestroy() {
    Network* self = this;
    _instance.compare_exchange_strong(self, nullptr);
    Queues* q = mine_;
    queues_.compare_exchange_strong(q, nullptr);
}

Network::Queues& Network::queuesOrThrow(const char* operation) {
    Queues* q = queues_.load(std::memory_order_acquire);
    if (!q)
        throw std::logic_error(std::string("Network.") + operation +
                               ": no Network component exists yet; the start scene creates it");
    return *q;
}

void Network::QueueOnMainThread(Action action) {
    Queues& q = queuesOrThrow("QueueOnMainThread");
    std::lock_guard lock(q.actionsLock);
    q._actions.push_back(std::move(action));
}

void Network::QueueOnMainThread(Action action, float time) {
    Queues& q = queuesOrThrow("QueueOnMainThread");
    if (time != 0) {
        const float now = static_cast<float>(q.clock->time());
        float due = now + time;
        // A delay too small to change the frame time in single precision would make the item
        // due in this very frame; a positive delay always waits for a later frame.
        if (time > 0 && due <= now) due = std::nextafter(now, std::numeric_limits<float>::infinity());
        DelayedQueueItem item{due, std::move(action)};
        std::lock_guard lock(q.delayedLock);
        q._delayed.push_back(std::move(item));
        q.delayedQueued.fetch_add(1, std::memory_order_relaxed);
    } else {
        std::lock_guard lock(q.actionsLock);
        q._actions.push_back(std::move(action));
    }
}

std::thread* Network::RunAsync(Action a) {
    // The test and the increment are separate steps: callers that pass the test together may
    // go over the cap for a moment.
    while (numThreads.load() >= maxThreads.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    numThreads.fetch_add(1);
    ThreadPool::shared().post([a = std::move(a)] { RunAction(a); });
    return nullptr;
}

void Network::RunAction(const Action& action) {
    try {
        if (action) action();
    } catch (...) {
        // A worker action's failure is dropped on purpose: nothing is logged or rethrown.
    }
    numThreads.fetch_sub(1);
}

void Network::onFrame() {
    Queues& q = *mine_;
    // Take the queued actions. The two lists trade their buffers, so both keep their
    // capacity from frame to frame.
    {
        std::lock_guard lock(q.actionsLock);
        q._currentActions.clear();
        q._currentActions.swap(q._actions);
    }
    // Run them, holding no lock. An exception ends the pass; the rest of the batch is
    // dropped when the next pass takes the queue.
    // (An empty action throws like any failing one.)
    for (auto& a : q._currentActions) a();
    // Take the due delayed items, in the order they were queued.
    const float now = static_cast<float>(q.clock->time());
    q._currentDelayed.clear();
    if (q.delayedQueued.load(std::memory_order_relaxed) != 0) {
        std::lock_guard lock(q.delayedLock);
        auto keep = q._delayed.begin();
        for (auto it = q._delayed.begin(); it != q._delayed.end(); ++it) {
            if (it->time <= now)
                q._currentDelayed.push_back(std::move(*it));
            else if (keep++ != it)
                *(keep - 1) = std::move(*it);
        }
        q._delayed.erase(keep, q._delayed.end());
        q.delayedQueued.store(q._delayed.size(), std::memory_order_relaxed);
    }
    // Run them. An exception ends the pass; the remaining due items are lost.
    for (auto& item : q._currentDelayed) item.action();
}

std::size_t Network::queuedActionCount() {
    std::lock_guard lock(mine_->actionsLock);
    return mine_->_actions.size();
}

std::size_t Network::delayedCount() {
    std::lock_guard lock(mine_->delayedLock);
    return mine_->_delayed.size();
}

}  // namespace hm
