/*
 * Checks the simulated channel on its own, without the bridge: which answer it gives, in which
 * frame, and to whom. A Journal component in the scene is the listener and turns each callback
 * into a text with the scene's time, so one comparison covers content, order and timing. Calls
 * only queue answers; they are delivered while the world runs frames, and they wait as long as no
 * listener is set.
 */
#include <gtest/gtest.h>

#include "platform/system/log.h"
#include "sdk/channel/channel_sdk_listener.h"
#include "support/sim_channel.h"
#include "support/world.h"

namespace hm {
namespace {

using test::SimChannel;
using test::World;

// Writes down each outcome with the frame time it arrived at.
struct Journal : ChannelSdkListener {
    std::vector<std::string> got;
    void note(const std::string& s) { got.push_back(s + "@" + std::to_string(scene()->clock().time())); }
    void onInitSuccess() override { note("initOk"); }
    void onInitFailed(const ChannelErrorInfo& e) override { note("initFailed:" + e.errMsg); }
    void onLoginSuccess(const ChannelUserInfo& u) override { note("login:" + u.uid + "/" + u.token); }
    void onSwitchAccountSuccess(const ChannelUserInfo& u) override { note("switch:" + u.uid); }
    void onLoginFailed(const ChannelErrorInfo& e) override { note("loginFailed:" + e.errMsg); }
    void onLogoutSuccess() override { note("logout"); }
    void onSucceed(const std::string& s) override { note("ok:" + s); }
    void onFailed(const std::string& s) override { note("failed:" + s); }
    void onExitSuccess() override { note("exit"); }
};

std::string at(const char* what, double t) { return std::string(what) + "@" + std::to_string(t); }

struct SimulatedChannel : ::testing::Test {
    World w;  // frames of 0.125 s
    // Initialised from w, so it has to stay below it.
    Journal* journal = w.scene.createNode("Bridge")->addComponent<Journal>();
};

TEST_F(SimulatedChannel, AnswersArriveInTheFrameTheirDelayEndsAndWaitForAListener) {
    auto s = test::scenarioWith(true, 0.25);
    ChannelScenario::LoginAnswer failed;
    failed.error = "cancelled";
    failed.delay = 0;
    // Logins take the answers in list order, so the failure put in front goes to the first login
    // and the successful answer to the later ones.
    s.logins.insert(s.logins.begin(), failed);
    s.switchAccount = ChannelScenario::Switch{1.0, {"u-2", "", "tok-2", ""}};
    SimChannel sim(w.loop, s);
    sim->init();
    w.runFor(0.5);
    EXPECT_TRUE(journal->got.empty());  // no listener yet: the answer waits
    sim->setListener(*journal);
    w.frame();
    sim->login();  // fails at once: delivered in the next frame
    w.frame();
    sim->login();
    w.runFor(0.25);
    sim->login();  // the last answer repeats; the switch comes only once
    w.runFor(2);
    // The init was due at 0.25 but is delivered at 0.625, in the first frame with a listener. The
    // login asked for at 0.75 is answered 0.25 s later, at 1.0, and the switch follows 1.0 s after
    // that success, at 2.0. The failed login at 0.75 starts no switch.
    EXPECT_EQ(journal->got, (std::vector<std::string>{at("initOk", 0.625), at("loginFailed:cancelled", 0.75),
                                                      at("login:u-1/tok-SECRET-1", 1.0), at("login:u-1/tok-SECRET-1", 1.25),
                                                      at("switch:u-2", 2.0)}));
    EXPECT_EQ(sim->pendingCount(), 0u);
}

TEST_F(SimulatedChannel, ExitDialogReportsAndOtherCalls) {
    SimChannel sim(w.loop, test::scenarioWith(true, 0.125));
    sim->setListener(*journal);
    EXPECT_TRUE(sim->hasExitDialog());
    EXPECT_EQ(sim->channelType(), 7);
    EXPECT_EQ(sim->deviceId(), "DEV-7");
    sim->exit();
    sim->exit();  // already open
    EXPECT_TRUE(sim->exitDialogOpen());
    sim->cancelExitDialog();
    w.runFor(1);
    EXPECT_TRUE(journal->got.empty());
    // The cancelled dialog left no answer behind, and the second of run time makes it 1.0 s now.
    // The three requests below share a delay of 0.125 s, so they arrive together at 1.125 in the
    // order they were made.
    sim->exit();
    sim->confirmExitDialog();
    EXPECT_FALSE(sim->exitDialogOpen());
    ChannelRoleData role;
    role.gameRoleName = "Wanderer";
    sim->createRole(role);
    sim->logout();
    w.runFor(0.25);
    EXPECT_EQ(journal->got, (std::vector<std::string>{at("exit", 1.125), at("ok:createRole reported", 1.125),
                                                      at("logout", 1.125)}));
    // The exit answer alone does not end the application; that takes exitGame().
    EXPECT_FALSE(w.loop.quitRequested());
    sim->exitGame();
    EXPECT_TRUE(w.loop.quitRequested());

    auto s = test::scenarioWith(false, 0);
    s.reports.error = "busy";
    SimChannel plain(w.loop, s);
    plain->setListener(*journal);
    journal->got.clear();
    plain->exit();
    plain->enterGame(role);
    w.frame();
    ASSERT_EQ(journal->got.size(), 2u);
    // A prefix check, because the journal appends the time to the entry.
    EXPECT_EQ(journal->got[0].rfind("failed:exit: this channel has no exit dialog", 0), 0u);
    EXPECT_EQ(journal->got[1].rfind("failed:enterGame: busy", 0), 0u);
}

TEST_F(SimulatedChannel, AScenePulledAwayUnderPendingAnswersIsHarmless) {
    ScopedLogCapture log;
    auto other = std::make_unique<World>();
    auto* lost = other->scene.createNode("Gone")->addComponent<Journal>();
    SimChannel sim(w.loop, test::scenarioWith(true, 0.25));
    sim->setListener(*lost);
    sim->login();
    // Destroys the listener with its scene while the login answer is still pending; the channel's
    // loop belongs to w and goes on.
    other.reset();
    w.runFor(0.5);
    EXPECT_TRUE(log->contains("onLoginSuccess not sent: the listener's scene is gone"));
}

// Run under ThreadSanitizer too: the channel's thread posts while the main thread runs frames,
// asks for more and takes the answers.
TEST_F(SimulatedChannel, ManyAnswersFromItsThreadWhileFramesRun) {
    auto s = test::scenarioWith(false, 0.125);
    s.logins[0].delay = 0;
    SimChannel sim(w.loop, s);
    sim->setListener(*journal);
    for (int frame = 0; frame < 300; ++frame) {
        sim->login();
        if (frame % 3 == 0) sim->logout();
        w.frame();
    }
    w.runFor(0.5);
    // 300 logins, plus a logout in frames 0, 3 and so on up to 297, which makes 100: none may be
    // lost or doubled.
    EXPECT_EQ(journal->got.size(), 400u);
    EXPECT_EQ(sim->pendingCount(), 0u);
}

}  // namespace
}  // namespace hm
