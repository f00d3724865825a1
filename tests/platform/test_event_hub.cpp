// The event hub: handlers see the events emitted while their subscription lives, in the order
// they subscribed; a dropped subscription (from another thread too) sees no more; a handler may
// drop its own subscription while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/system/event_hub.h"

namespace hm {
namespace {

TEST(EventHub, HandlersSeeTheEventsWhileSubscribedInTheOrderTheySubscribed) {
    EventHub<int> hub;
    std::vector<std::pair<char, int>> seen;
    EXPECT_FALSE(hub.watched());
    hub.emit(0);  // nobody listens
    Subscription a = hub.subscribe([&](const int& e) { seen.emplace_back('a', e); });
    std::optional<Subscription> b = hub.subscribe([&](const int& e) { seen.emplace_back('b', e); });
    EXPECT_TRUE(hub.watched());
    hub.emit(1);
    b.reset();
    hub.emit(2);
    Subscription moved = std::move(a);
    hub.emit(3);
    moved.reset();
    hub.emit(4);
    EXPECT_FALSE(hub.watched());
    EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'a', 1}, {'b', 1}, {'a', 2}, {'a', 3}}));
}

TEST(EventHub, AHandlerMayDropSubscriptionsWhileItRunsAndTheHubMayGoFirst) {
    std::vector<int> seen;
    Subscription second;
    auto hub = std::make_unique<EventHub<int>>();
    Subscription first = hub->subscribe([&](const int& e) {
        seen.push_back(e);
        second.reset();  // the later handler is not called for this event any more
    });
    second = hub->subscribe([&](const int& e) { seen.push_back(100 + e); });
    hub->emit(1);
    hub->emit(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    hub.reset();
    first.reset();  // after its hub: nothing to do
}

TEST(EventHub, EmissionsFromManyThreadsReachAHandlerOneAtATimeAndNoneAfterItsSubscriptionIsDropped) {
    EventHub<int> hub;
    int inside = 0, most = 0;  // touched by the handler alone, one emission at a time
    std::atomic<int> count{0};
    std::atomic<bool> dropped{false}, lateCall{false};
    Subscription s = hub.subscribe([&](const int&) {
        if (dropped) lateCall = true;
        most = std::max(most, ++inside);
        ++count;
        --inside;
    });
    std::atomic<bool> stop{false};
    std::vector<std::thread> emitters;
    for (int t = 0; t < 4; ++t)
        emitters.emplace_back([&] {
            while (!stop) hub.emit(1);
        });
    while (count < 1000) {
        Subscription churn = hub.subscribe([](const int&) {});  // subscribing meanwhile is safe
        std::this_thread::yield();
    }
    s.reset();
    dropped = true;
    stop = true;
    for (auto& t : emitters) t.join();
    EXPECT_EQ(most, 1);
    EXPECT_FALSE(lateCall);
}

}  // namespace
}  // namespace hm
