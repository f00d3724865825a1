/*
 * Drives the main-thread queue of Network through a test World, then its worker side, RunAsync,
 * with real threads. QueueOnMainThread stores an action; a frame of the world runs the pass, first
 * the undelayed batch and then the delayed items that are due. Fixture actions write into ran, so
 * its order shows what a pass did. Queueing needs a live component, held in the static _instance,
 * and the first test relies on there being none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "network/network.h"
#include "platform/system/log.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

// Members are destroyed in reverse order, so the world and its component go before ran, which the
// actions from note() write to through this.
struct DispatcherTest : ::testing::Test {
    std::vector<std::string> ran;  // outlives the world
    World w;
    Network* net = nullptr;
    DispatcherTest() { net = w.scene.createNode("Network")->addComponent<Network>(); }
    Network::Action note(std::string s) {
        return [this, s] { ran.push_back(s); };
    }
};

TEST(DispatcherWithoutComponent, QueueingRaisesAClearError) {
    ASSERT_EQ(Network::_instance.load(), nullptr);
    try {
        Network::QueueOnMainThread([] {});
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("no Network component exists yet"), std::string::npos);
    }
    EXPECT_THROW(Network::QueueOnMainThread([] {}, 1.0f), std::logic_error);
}

TEST_F(DispatcherTest, ActionsFromOtherThreadsRunOnTheMainThreadInOrder) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> where;
    Network::QueueOnMainThread(note("first"));
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i)
            Network::QueueOnMainThread([&, i] {
                ran.push_back("worker " + std::to_string(i));
                where.push_back(std::this_thread::get_id());
            });
    });
    producer.join();
    EXPECT_TRUE(ran.empty());  // nothing runs before the pass
    w.frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "worker 0", "worker 1", "worker 2"}));
    for (auto id : where) EXPECT_EQ(id, mainThread);
}

TEST_F(DispatcherTest, DelayedItemRunsOnceInTheFirstPassAtOrAfterItsTime) {
    w.runFor(10.0);
    // Due at 10.0 + 0.5 = 10.5. Frames step by 0.125, so three reach 10.375 and the fourth lands
    // on 10.5; all are exact in binary, so equality itself is tested.
    Network::QueueOnMainThread(note("a"), 0.5f);
    w.frames(3);  // 10.375
    EXPECT_TRUE(ran.empty());
    w.frame();  // 10.5
    EXPECT_EQ(ran, std::vector<std::string>{"a"});
    w.frames(4);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(net->delayedCount(), 0u);
}

TEST_F(DispatcherTest, DueItemsRunInTheOrderTheyWereQueued) {
    Network::QueueOnMainThread(note("0.2"), 0.2f);
    Network::QueueOnMainThread(note("0.1"), 0.1f);
    w.loop.tick(0.25);  // a long frame: both are due
    EXPECT_EQ(ran, (std::vector<std::string>{"0.2", "0.1"}));
}

TEST_F(DispatcherTest, QueuedDuringThePass) {
    // The running pass has already taken its undelayed batch, so an action queued with 0 waits for
    // the next one. Delayed items are collected after that batch has run, which lets the -1 item
    // in at once, while 1e-9 still lies ahead of the current time.
    Network::QueueOnMainThread([this] {
        ran.push_back("a");
        Network::QueueOnMainThread(note("b (-1)"), -1.0f);  // due now: step 4 of this pass
        Network::QueueOnMainThread(note("c (0)"), 0);       // next pass
        Network::QueueOnMainThread(note("d (tiny)"), 1e-9f);  // not zero: delayed, never this frame
    });
    w.frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b (-1)"}));
    w.frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b (-1)", "c (0)", "d (tiny)"}));
}

TEST_F(DispatcherTest, ThrowingActionEndsThePassAndIsLogged) {
    ScopedLogCapture log;
    Network::QueueOnMainThread(note("before"));
    Network::QueueOnMainThread([] { throw std::runtime_error("action broke"); });
    Network::QueueOnMainThread(note("dropped"));
    Network::QueueOnMainThread(note("delayed"), -1.0f);  // due, but step 4 is skipped this frame
    w.frame();
    // The throw abandons the rest of a batch that has already left the queue, so "dropped" does
    // not come back. The delayed item was still in its own list and survives.
    EXPECT_EQ(ran, std::vector<std::string>{"before"});
    EXPECT_TRUE(log->contains("action broke"));
    w.frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "delayed"}));

    ran.clear();
    Network::QueueOnMainThread([] { throw std::runtime_error("delayed broke"); }, -1.0f);
    // Both items leave the delayed list before either runs, so the first one's throw loses the
    // second; two frames show that it is not retried.
    Network::QueueOnMainThread(note("lost"), -1.0f);
    w.frame();
    w.frame();
    EXPECT_TRUE(ran.empty());  // removed in step 3, never run
}

TEST_F(DispatcherTest, PassRunsOnlyWhileTheComponentIsActive) {
    net->node()->setActive(false);
    Network::QueueOnMainThread(note("a"));
    w.frames(2);
    EXPECT_TRUE(ran.empty());
    net->node()->setActive(true);
    w.frame();
    EXPECT_EQ(ran, std::vector<std::string>{"a"});
}

TEST_F(DispatcherTest, DestroyedComponentStopsTakingActions) {
    net->node()->destroy();
    w.frame();
    EXPECT_EQ(Network::_instance.load(), nullptr);
    EXPECT_THROW(Network::QueueOnMainThread([] {}), std::logic_error);
}

// Holds worker actions until released.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
    void pass() {
        std::unique_lock lock(m);
        // Counted under the lock and not taken back, so waiting >= n means that n callers have
        // arrived. Workers and waitFor() share one condition variable, hence notify_all:
        // notify_one could wake the wrong thread.
        ++waiting;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void waitFor(int n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return waiting >= n; });
    }
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

TEST(WorkerFront, NinthActionWaitsForAFreeSlot) {
    ASSERT_EQ(Network::maxThreads.load(), 8);
    Gate gate;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Network::RunAsync([&] { gate.pass(); }), nullptr);
    gate.waitFor(8);
    EXPECT_EQ(Network::runningWorkers(), 8);

    std::atomic<bool> returned{false};
    std::atomic<bool> ninthRan{false};
    std::thread caller([&] {
        Network::RunAsync([&] { ninthRan = true; });
        returned = true;
    });
    // The caller polls while the cap is reached. This only shows that it has not returned yet;
    // a broken cap would let it return at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(returned.load());
    // Lets the eight finish and frees the slot the ninth call is polling for; joining the caller
    // before this would hang.
    gate.release();
    caller.join();
    EXPECT_TRUE(returned.load());
    while (Network::runningWorkers() != 0) std::this_thread::yield();
    EXPECT_TRUE(ninthRan.load());
}

TEST(WorkerFront, ThrowingWorkerIsSwallowedAndTheCountGoesDown) {
    ScopedLogCapture log;
    int before = Network::runningWorkers();
    // Set before the throw, so it alone would not show that the worker has ended; the loop also
    // waits for the count to fall back.
    std::atomic<bool> done{false};
    Network::RunAsync([&] {
        done = true;
        throw std::runtime_error("worker broke");
    });
    while (!done || Network::runningWorkers() != before) std::this_thread::yield();
    EXPECT_TRUE(log->lines().empty());
}

}  // namespace
}  // namespace hm
