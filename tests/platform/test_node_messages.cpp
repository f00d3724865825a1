/*
 * Exercises the scene's message queue. A post names a node, an operation and an argument, waits
 * for a frame, and then reaches the receivers on that node, on the thread that runs the frame.
 * Each test posts to a node called Target in a World of its own and steps the frames by hand, so
 * what a Listener recorded can be compared before and after delivery.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/scene/node_messages.h"
#include "platform/system/log.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

// Keeps each taken message as op(arg). Returning false for "unknown" leaves that message untaken.
struct Listener : Component, MessageReceiver {
    std::vector<std::string> got;
    std::thread::id thread;
    bool receiveMessage(const std::string& op, const std::string& arg) override {
        if (op == "unknown") return false;
        got.push_back(op + "(" + arg + ")");
        thread = std::this_thread::get_id();
        // Posts while the queue is being delivered, which must not extend the delivery in
        // progress.
        if (op == "again") node()->scene()->messages().post("Target", "later");
        return true;
    }
};

TEST(NodeMessages, DeliveredBetweenFramesInOrderToEveryReceiverOfTheNode) {
    World w;
    Node* target = w.scene.createNode("Target");
    auto* a = target->addComponent<Listener>();
    auto* b = target->addComponent<Listener>();
    w.scene.messages().post("Target", "first", "1");
    w.scene.messages().post("Target", "again", "2");
    EXPECT_TRUE(a->got.empty());  // nothing arrives on the poster's call
    w.frame();
    EXPECT_EQ(a->got, (std::vector<std::string>{"first(1)", "again(2)"}));
    EXPECT_EQ(b->got, a->got);
    EXPECT_EQ(a->thread, std::this_thread::get_id());
    w.frame();  // posted while delivering: the next frame
    EXPECT_EQ(a->got.back(), "later()");
}

TEST(NodeMessages, MissingNodesAndUntakenOperationsAreDroppedWithALineThatLeavesOutTheArgument) {
    ScopedLogCapture log;
    World w;
    Node* target = w.scene.createNode("Target");
    auto* l = target->addComponent<Listener>();
    auto keep = l->shared_from_this();  // read after the node is gone
    w.scene.messages().post("Target", "unknown", "secret-1");
    w.frame();
    target->destroy();
    w.frame();
    w.scene.messages().post("Target", "hello", "secret-2");
    w.frame();
    EXPECT_TRUE(l->got.empty());
    EXPECT_TRUE(log->contains("messages: nothing on node \"Target\" takes unknown; dropped"));
    EXPECT_TRUE(log->contains("messages: no node \"Target\" for hello; dropped"));
    // Both arguments start with "secret", so one search covers both dropped messages.
    EXPECT_FALSE(log->contains("secret"));
}

TEST(NodeMessages, PostsFromOtherThreadsWhileFramesRunArriveOnceEach) {
    World w;
    auto* l = w.scene.createNode("Target")->addComponent<Listener>();
    auto queue = w.scene.sharedMessages();
    constexpr int kThreads = 4, kEach = 500;
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) queue->post("Target", "n", std::to_string(t));
            ++finished;
        });
    while (finished < kThreads) w.frame();
    // Joined before the last frame, so that anything posted after the loop's final frame is
    // already queued when this one runs.
    for (auto& p : posters) p.join();
    w.frame();
    // 4 threads times 500 posts: 2000, with none lost or doubled.
    EXPECT_EQ(l->got.size(), std::size_t(kThreads * kEach));
    EXPECT_EQ(l->thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace hm
