/*
 * Checks when named repeating steps run, given a first delay and an interval. Each test steps a
 * World by hand and counts or records the runs, so the expected numbers follow from the frame
 * length, 0.125 s unless w.step is set. With an interval above zero, a frame runs what has fallen
 * due by the time it reaches, several times if several intervals fit, up to a cap.
 */
#include <gtest/gtest.h>

#include "platform/system/log.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

struct Host : Component {};

TEST(TimedRepetitions, DelayThenEveryInterval) {
    World w;  // 0.125 s frames
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    std::vector<double> at;
    // Delay, interval and frame length are exact in binary, so the times compare equal without a
    // tolerance.
    h->repeat("step", 1.0f, 0.5f, [&] { at.push_back(w.now()); });
    w.runFor(3.0);
    EXPECT_EQ(at, (std::vector<double>{1.0, 1.5, 2.0, 2.5, 3.0}));
}

TEST(TimedRepetitions, SecondRegistrationRunsBesideTheFirst) {
    World w;
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    int runs = 0;
    h->repeat("spin", 0, 0.125f, [&] { ++runs; });
    h->repeat("spin", 0, 0.125f, [&] { ++runs; });
    w.frames(4);  // due at 0, 0.125, ... 0.5: five times each
    EXPECT_EQ(runs, 10);
    h->cancelRepeat("spin");  // cancels both
    w.frames(2);
    EXPECT_EQ(runs, 10);
    EXPECT_FALSE(h->isRepeating("spin"));
}

TEST(TimedRepetitions, FollowTheIntervalWhateverTheFrameRate) {
    World w;
    w.step = 0.25;
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    int runs = 0;
    h->repeat("fast", 0, 0.0625f, [&] { ++runs; });  // 16 a second, first at once
    w.runFor(1.0);                                     // 4 frames of 0.25 s
    // Due at 0, 0.0625 and so on to 1.0: 16 intervals and the run at zero. The first frame makes 5
    // runs, the other three 4 each.
    EXPECT_EQ(runs, 17);
}

TEST(TimedRepetitions, RunInDueOrderAcrossRepetitions) {
    World w;
    w.step = 1.0;
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    std::string order;
    h->repeat("a", 0.5f, 10, [&] { order += "a"; });
    h->repeat("b", 0.25f, 10, [&] { order += "b"; });
    w.frame();
    // One frame covers both. b is due at 0.25 and a at 0.5, so due time decides, not the order of
    // registration.
    EXPECT_EQ(order, "ba");
}

TEST(TimedRepetitions, ZeroIntervalRunsOncePerFrame) {
    World w;
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    int runs = 0;
    h->repeat("each", 0, 0, [&] { ++runs; });
    w.frames(5);
    EXPECT_EQ(runs, 5);
}

TEST(TimedRepetitions, StepMayCancelItself) {
    World w;
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    int runs = 0;
    h->repeat("once", 0, 0.125f, [&] {
        ++runs;
        // The first frame reaches 0.125, so a second run is already due when the step cancels
        // itself, and it must not happen.
        h->cancelRepeat("once");
    });
    w.frames(3);
    EXPECT_EQ(runs, 1);
}

TEST(TimedRepetitions, EndWithTheComponent) {
    World w;
    Node* n = w.scene.createNode("n");
    auto* h = n->addComponent<Host>();
    int runs = 0;
    h->repeat("r", 0, 0.125f, [&] { ++runs; });
    w.frame();
    h->destroy();
    w.frame();  // runs in the frame of the request, destroyed at its end
    int before = runs;
    w.frames(3);
    EXPECT_EQ(runs, before);
}

TEST(TimedRepetitions, FailingStepIsLoggedAndKeepsRepeating) {
    ScopedLogCapture log;
    World w;
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    int runs = 0;
    h->repeat("bad", 0, 0.125f, [&] {
        ++runs;
        throw std::runtime_error("step broke");
    });
    w.frames(3);  // due at 0, 0.125, 0.25, 0.375
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(log->contains("step broke"));
}

TEST(TimedRepetitions, CatchUpIsCapped) {
    World w;
    w.step = 10.0;
    auto* h = w.scene.createNode("n")->addComponent<Host>();
    int runs = 0;
    h->repeat("tiny", 0, 1e-6f, [&] { ++runs; });
    // 10 s at a millionth of a second would be ten million runs in one frame.
    w.frame();
    EXPECT_EQ(runs, RepetitionScheduler::kMaxRunsPerFrame);
}

}  // namespace
}  // namespace hm
