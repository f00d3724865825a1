/*
 * Drives the bridge component between a channel SDK and the launcher, and checks each outcome
 * where it ends up: in the log, in the static Network fields, in the launch events and in the
 * calls meant for the script module. A test installs its channel first and calls start() after it,
 * because creating the bridge already initialises the channel. Calls then go from the bridge to
 * the channel, and the answers come back while the world runs frames. The Android fixture receives
 * these answers; the desktop one shows that none arrive there.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "network/network.h"
#include "platform/system/device.h"
#include "platform/system/log.h"
#include "sdk/channel/desktop_channel_sdk.h"
#include "sdk/my_channel_sdk.h"
#include "support/sim_channel.h"
#include "support/world.h"

namespace hm {
namespace {

using test::SimChannel;
using test::World;

// The bridge on its node, with a launcher that has no script module: each forwarding to the
// module is then seen as the launcher's line "<method> before the script module's domain exists".
struct Bridge : ::testing::Test {
    ScopedLogCapture log;
    World w;
    std::shared_ptr<AppStart> launcher = std::make_shared<AppStart>();
    myChannelSDK* bridge = nullptr;
    std::vector<LaunchEvent::Kind> events;  // the bridge's launch events (main thread)
    // Declared after events because the callback writes to it: members are destroyed in reverse
    // order, so the subscription ends while the vector still exists.
    Subscription listening = LaunchEvents::subscribe([this](const LaunchEvent& e) { events.push_back(e.kind); });

    explicit Bridge(PlatformKind platform = PlatformKind::Android) {
        resetDevice();
        device().platform = platform;
        // These fields are static and outlive a test, so values left by an earlier login would
        // otherwise satisfy or break the checks here.
        for (auto* f : {&Network::_sdk_token, &Network::_sdk_ChannelUserId, &Network::_sdk_channelId,
                        &Network::_sdk_DeviceId, &Network::_sdk_UserName})
            f->clear();
        w.scene.createNode("AppStart")->attachComponent(launcher, false);
        AppStart::instance = launcher.get();
    }
    // Runs before the members are destroyed, so the static pointer is cleared while the launcher
    // still exists.
    ~Bridge() override {
        AppStart::instance = nullptr;
        resetDevice();
    }
    // Kept out of the constructor so that a test can first choose the channel and preset Network
    // fields. The node name matters: outcomes are addressed to "myChannelSDK" by name.
    void start() { bridge = w.scene.createNode("myChannelSDK")->addComponent<myChannelSDK>(); }
    // Counts whole lines that match exactly, so a result of 1 also rules out a repeated
    // forwarding.
    int told(const std::string& method) {
        auto lines = log->texts(LogLevel::Error);
        std::string line = "launcher: " + method + " before the script module's domain exists; ignored";
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    int infoCount(const std::string& line) {
        auto lines = log->texts(LogLevel::Info);
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool anyLineHas(const std::string& fragment) { return log->contains(fragment); }
};

TEST_F(Bridge, InitialisesOnCreationListensFromItsFirstRunAndLogsTheInitWithAnEmptyMessage) {
    SimChannel sim(w.loop, test::scenarioWith(false));
    start();
    EXPECT_EQ(myChannelSDK::instance, bridge);
    // No frame has run yet, so the init call comes from the creation itself; its answer is seen
    // only after the frames below.
    EXPECT_TRUE(anyLineHas("channel (simulated): init"));
    w.runFor(0.5);
    EXPECT_EQ(infoCount("title: onInitSuccess, message: "), 1);
    bridge->node()->destroy();
    w.frame();
    EXPECT_EQ(myChannelSDK::instance, nullptr);
}

TEST_F(Bridge, BackKeyWithoutAnExitDialogTellsTheModuleOncePerRelease) {
    SimChannel sim(w.loop, test::scenarioWith(false));
    start();
    w.frame();
    w.scene.input().pressBackKey();
    w.frames(5);  // held
    EXPECT_EQ(told("QuitGame"), 0);
    w.scene.input().releaseBackKey();
    w.frames(5);
    EXPECT_EQ(told("QuitGame"), 1);
    // Press and release fall between two frames and still count as one use of the key.
    w.scene.input().pressBackKey();
    w.scene.input().releaseBackKey();
    w.frame();
    EXPECT_EQ(told("QuitGame"), 2);
    EXPECT_EQ(events, (std::vector{LaunchEvent::Kind::QuitGame, LaunchEvent::Kind::QuitGame}));
}

TEST_F(Bridge, BackKeyWithTheChannelsExitDialogEndsInExitGame) {
    SimChannel sim(w.loop, test::scenarioWith(true));
    start();
    w.frame();
    w.scene.input().pressBackKey();
    w.scene.input().releaseBackKey();
    w.frame();
    EXPECT_TRUE(sim->exitDialogOpen());
    w.runFor(1);
    EXPECT_FALSE(w.loop.quitRequested());  // the dialog waits for the user
    // Confirming does not quit by itself: the channel's exit answer reaches the bridge in the
    // following frames, and the quit request is seen after that.
    sim->confirmExitDialog();
    w.runFor(0.5);
    EXPECT_EQ(infoCount("title: onExitSuccess, message: 退出成功的回调里面调用"), 1);
    EXPECT_TRUE(anyLineHas("channel (simulated): exit game"));
    EXPECT_TRUE(w.loop.quitRequested());
    EXPECT_EQ(told("QuitGame"), 0);
    EXPECT_EQ(events, (std::vector{LaunchEvent::Kind::ExitDialog, LaunchEvent::Kind::ApplicationEnds}));
}

TEST_F(Bridge, LoginAndAccountSwitchStoreTheFourFieldsAndNeverLogTheToken) {
    auto s = test::scenarioWith(false);
    s.switchAccount = ChannelScenario::Switch{2, {"u-2", "Birch", "tok-SECRET-2", ""}};
    SimChannel sim(w.loop, s);
    // The channel's user name goes to the log only; this value must survive both the login and the
    // switch.
    Network::_sdk_UserName = "kept";
    start();
    w.frame();
    bridge->onLogin();
    w.runFor(0.5);
    EXPECT_EQ(Network::_sdk_token, "tok-SECRET-1");
    EXPECT_EQ(Network::_sdk_ChannelUserId, "u-1");
    EXPECT_EQ(Network::_sdk_channelId, "7");
    EXPECT_EQ(Network::_sdk_DeviceId, "DEV-7");
    EXPECT_EQ(Network::_sdk_UserName, "kept");
    EXPECT_EQ(infoCount("title: SDK 登录成功的回调 onLoginSuccess, message: uid: u-1 ,username: Ash, msg: "), 1);
    EXPECT_EQ(told("SDKLogin"), 1);
    EXPECT_EQ(told("SwitchAccount"), 0);

    // The login was answered by 0.625 s at the latest (one frame of 0.125 s plus 0.5 s), so the
    // switch, due 2 s after it, falls within this run.
    w.runFor(2);
    EXPECT_EQ(Network::_sdk_token, "tok-SECRET-2");
    EXPECT_EQ(Network::_sdk_ChannelUserId, "u-2");
    EXPECT_EQ(Network::_sdk_UserName, "kept");
    EXPECT_EQ(infoCount("title: 切换账号成功 onLoginSuccess = , message: uid: u-2 ,username: Birch, msg: "), 1);
    EXPECT_EQ(told("SwitchAccount"), 1);
    // Still 1: a switch is forwarded as SwitchAccount and not as a second login.
    EXPECT_EQ(told("SDKLogin"), 1);

    bridge->onLogout();
    ChannelRoleData role;
    role.gameRoleName = "Wanderer";
    bridge->OnCreatRole(role);
    bridge->OnEnterGame(role);
    bridge->OnUpdateRoleInfo(role);
    w.runFor(0.5);
    EXPECT_EQ(infoCount("title: onLogoutSuccess, message: 注销成功的回调"), 1);
    EXPECT_EQ(told("LoginOut"), 1);
    for (const char* report : {"createRole", "enterGame", "updateRoleInfo"})
        EXPECT_EQ(infoCount(std::string("title: onSucceed, message: ") + report + " reported"), 1) << report;
    // The common prefix covers the tokens of both accounts.
    EXPECT_FALSE(anyLineHas("tok-SECRET"));
    // The three role reports add no launch event; they show only as log lines.
    EXPECT_EQ(events, (std::vector{LaunchEvent::Kind::ChannelLogin, LaunchEvent::Kind::AccountSwitched,
                                   LaunchEvent::Kind::ChannelLogout}));
}

TEST_F(Bridge, AFailedInitIsLoggedAndAFailedLoginReachesTheModuleWithoutItsError) {
    auto s = test::scenarioWith(false);
    s.init.error = "no network";
    // The two failures are treated differently: the init error is logged with its text, while this
    // one must appear in no line.
    s.logins[0].error = "user-cancelled";
    SimChannel sim(w.loop, s);
    start();
    w.frame();
    bridge->onLogin();
    w.runFor(0.5);
    EXPECT_EQ(infoCount("title: onInitFailed, message: msg: no network"), 1);
    EXPECT_EQ(told("SDKLoginFailed"), 1);
    EXPECT_FALSE(anyLineHas("user-cancelled"));
    EXPECT_EQ(Network::_sdk_ChannelUserId, "");
    EXPECT_EQ(events, std::vector{LaunchEvent::Kind::ChannelLoginFailed});  // and no login
}

TEST_F(Bridge, AnOutcomeForADestroyedBridgeNodeIsDroppedWithALogLine) {
    SimChannel sim(w.loop, test::scenarioWith(false));
    start();
    // Lets the init answer arrive first, so that the login is the one still on its way when the
    // node goes.
    w.runFor(0.5);
    bridge->onLogin();
    bridge->node()->destroy();
    w.runFor(0.5);
    EXPECT_TRUE(anyLineHas("messages: no node \"myChannelSDK\" for onLoginSuccess; dropped"));
    EXPECT_EQ(Network::_sdk_ChannelUserId, "");
    EXPECT_EQ(told("SDKLogin"), 0);
}

struct DesktopBridge : Bridge {
    DesktopBridge() : Bridge(PlatformKind::WindowsPlayer) {}
};

TEST_F(DesktopBridge, NoOutcomeReachesTheBridgeEvenFromAnAnsweringChannel) {
    // This channel is able to answer, so the silence comes from the bridge's behaviour on this
    // platform and not from the channel.
    SimChannel sim(w.loop, test::scenarioWith(true));
    start();
    w.frame();
    bridge->onLogin();
    w.runFor(2);
    EXPECT_FALSE(anyLineHas("title: "));
    EXPECT_EQ(sim->pendingCount(), 2u);  // init and login, never sent: no listener
    EXPECT_EQ(told("SDKLogin"), 0);
}

TEST_F(DesktopBridge, TheDesktopsChannelDoesNothingAndSaysSoOncePerCall) {
    // With no channel installed, calls go to the platform's own, which on the desktop only logs.
    ChannelSdk::install(nullptr);
    start();
    w.frame();
    bridge->onLogin();
    // The second login must not add a second line: the notice is given once for each kind of call.
    bridge->onLogin();
    bridge->onLogout();
    w.scene.input().pressBackKey();
    w.scene.input().releaseBackKey();
    w.runFor(1);
    EXPECT_EQ(infoCount("channel: no channel SDK on this platform; login does nothing"), 1);
    EXPECT_EQ(infoCount("channel: no channel SDK on this platform; logout does nothing"), 1);
    EXPECT_FALSE(anyLineHas("title: "));
    EXPECT_EQ(told("QuitGame"), 1);  // no exit dialog on the desktop: the module decides
    EXPECT_EQ(Network::_sdk_channelId, "");
}

}  // namespace
}  // namespace hm
