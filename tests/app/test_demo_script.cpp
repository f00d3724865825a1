// The demo's scripted input and its record of the walk-through, without servers: a step that
// waits for a state acts once it holds, a state that cannot come or does not come in time ends
// the sequence naming it, and the phases are recorded once each, in the order the launcher's and
// the session's events brought them.
#include <gtest/gtest.h>

#include <thread>

#include "app/demo_game.h"
#include "app/demo_script.h"
#include "platform/scene/scene.h"

namespace hm {
namespace {

struct Played {
    Scene scene;
    double now = 0;
    Played() { scene.createNode("Canvas"); }
    // Advances the script frame by frame (1/30 s of frame time each) up to `frames` frames.
    bool run(DemoScript& script, int frames) {
        for (int i = 0; i < frames; ++i, now += 1.0 / 30)
            if (script.advance(scene, now)) return true;
        return false;
    }
};

TEST(DemoScript, AWaitingStepActsOnceItsStateHoldsAndEndsNamingAStateThatCannotCome) {
    struct Case {
        const char* what;
        std::function<bool()> until;
        std::function<std::string()> failure;
        double limit;
        std::string failed;  // "" when the sequence runs through
    };
    bool ready = false;
    const Case cases[] = {
        {"comes", [&] { return ready; }, nullptr, 30, ""},
        {"cannot come", [] { return false; }, [] { return std::string("no game server"); }, 30, "no game server"},
        {"too late", [] { return false; }, [] { return std::string(); }, 0.05, "the login did not come within 0.05 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Played p;
        int acted = 0;
        DemoScript::Step wait = DemoScript::await("the login", c.until, c.limit);
        wait.failure = c.failure;
        wait.act = [&](Scene&) { ++acted; };
        DemoScript script({wait});
        ready = false;
        const bool cannotCome = c.limit >= 1 && !c.failed.empty();
        EXPECT_EQ(p.run(script, 20), cannotCome);  // 0.5 s to settle, then the step waits
        if (c.failed.empty()) {
            EXPECT_TRUE(script.awaiting());
            ready = true;
            EXPECT_TRUE(p.run(script, 2));
            EXPECT_EQ(acted, 1);
            EXPECT_TRUE(script.failure().empty());
            continue;
        }
        if (!cannotCome) {
            EXPECT_TRUE(script.awaiting());
            std::this_thread::sleep_for(std::chrono::milliseconds(80));  // the limit is real time
            EXPECT_TRUE(p.run(script, 2));
        }
        EXPECT_EQ(acted, 0);
        EXPECT_EQ(script.failure(), c.failed);
        EXPECT_FALSE(script.awaiting());
    }
}

TEST(DemoScript, ANodeThatDoesNotComeEndsTheSequenceAfterAFewSecondsOfFrameTime) {
    Played p;
    DemoScript script({DemoScript::click("open the line-up", "MainScreen/LineupButton")});
    EXPECT_FALSE(p.run(script, 30 * 5));
    EXPECT_TRUE(p.run(script, 60));
    EXPECT_EQ(script.failure(), "MainScreen/LineupButton is not on screen");
}

TEST(DemoPhases, EachPhaseIsRecordedOnceInTheOrderItCameWithTheCounts) {
    using L = LaunchEvent::Kind;
    using S = SessionEvent::Kind;
    DemoPhases phases;
    auto listening = phases.listen();
    for (L kind : {L::VersionCheck, L::FileStored, L::FileStored, L::ModuleLoading, L::VersionCheck, L::ChannelLoginFailed})
        LaunchEvents::emit(kind);
    for (const SessionEvent& e : {SessionEvent{S::Answered, "connector.entry.login", 401},
                                  SessionEvent{S::Answered, "connector.lineup.save", 200}, SessionEvent{S::Pushed, "onLineup"}})
        SessionEvents::emit(e);
    phases.write(LogLevel::Info, "GameSession: the server confirmed line-up version 1: -, Eirik, Aldric");  // the log counts no more
    phases.write(LogLevel::Error, "GameSession: the game server refused the login (401)");
    EXPECT_TRUE(phases.channelLoginFailed());  // a failed channel login is no phase
    EXPECT_EQ(phases.reached(), (std::vector<std::string>{"version check", "module loading", "server push"}));
    EXPECT_TRUE(phases.has("server push"));
    EXPECT_FALSE(phases.has("extraction"));
    EXPECT_EQ(phases.sessionError(), "GameSession: the game server refused the login (401)");
    EXPECT_EQ(phases.summary(1.31),
              "demo: ran 3 phases: version check, module loading, server push; 2 files, 2 requests, 1 pushes, 1.3 s");
}

}  // namespace
}  // namespace hm
