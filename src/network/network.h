// The Network component: the main-thread dispatcher and the bounded worker front (this file's
// first half), and the game-server session (arriving beside it). Its public static members are
// entry points for the script module.
//
// Dispatcher: any thread queues a parameterless action, to run in the main thread's next pass
// or once a delay in seconds of frame time is over; the pass runs once per frame while the
// component is active. Worker front: RunAsync runs an action on the platform's thread pool with
// at most maxThreads of them in flight; a caller that finds the cap reached waits, polling every
// millisecond. A worker action's exception is swallowed; an action of the pass that throws ends
// the pass, and the frame loop logs it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/scene/component.h"

namespace hm {

struct DelayedQueueItem {
    float time = 0;  // frame time at or after which the item is due
    std::function<void()> action;
};

class Network : public Component {
public:
    using Action = std::function<void()>;

    // The single Network component; null before the start scene has created it.
    static std::atomic<Network*> _instance;
    // Cap on worker actions in flight; the script module may change it.
    static std::atomic<int> maxThreads;

    // Any thread. Throw std::logic_error when no Network component exists.
    static void QueueOnMainThread(Action action);
    static void QueueOnMainThread(Action action, float time);
    // Any thread; may wait while the cap is reached. The handle is always empty.
    static std::thread* RunAsync(Action a);

    // Worker actions queued and not yet finished.
    static int runningWorkers() { return numThreads.load(); }

    // For tests: entries waiting in the two queues.
    std::size_t queuedActionCount();
    std::size_t delayedCount();

protected:
    void onCreate() override;
    void onFrame() override;  // the pass
    void onDestroy() override;

private:
    // The four lists of one component. A destroyed component's lists are retired, not freed,
    // so that a producer thread that found them just before the destruction appends safely to
    // lists nobody runs any more.
    // The producers' lock and list share a cache line of their own, away from what the main
    // thread writes during the pass.
    struct Queues {
        alignas(64) std::mutex actionsLock;
        std::vector<Action> _actions;
        alignas(64) std::mutex delayedLock;
        std::vector<DelayedQueueItem> _delayed;
        std::atomic<std::size_t> delayedQueued{0};  // lets the pass skip an empty delayed list
        alignas(64) std::vector<Action> _currentActions;  // main thread only
        std::vector<DelayedQueueItem> _currentDelayed;  // main thread only
        const class FrameClock* clock = nullptr;
    };
    static Queues& queuesOrThrow(const char* operation);
    static void RunAction(const Action& action);

    static std::atomic<Queues*> queues_;
    static std::vector<std::unique_ptr<Queues>> allQueues_;  // main thread only
    static std::atomic<int> numThreads;
    Queues* mine_ = nullptr;
};

}  // namespace hm
