// The sample module's login through the channel SDK bridge, on a phone start with the simulated
// channel, and once in a full run of the executable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "network/network.h"
#include "platform/system/files.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/text.h"
#include "support/reindexed.h"
#include "support/client.h"
#include "support/sim_channel.h"
#include "support/transfer_wait.h"
#include "tools/dev_server/dev_http_server.h"

// POSIX leaves this declaration to the program. The full run passes it to posix_spawn, so the
// child gets the environment of the test process.
extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Client;
using test::SimChannel;
using test::TempDir;

// The line the module shows for the first login: user id, channel and device. After a switch to
// u-2 only the first part differs.
constexpr const char* kShown = "账号 u-1 | 渠道 7 | 设备 DEV-7";

// An Android start that loads the sample module (nothing newer on the update server), with the
// simulated channel of the given scenario.
struct ChannelPhone {
    // Declared before the server, which serves this folder. Members are destroyed in reverse
    // order, so the folder outlives the server.
    TempDir site;
    DevHttpServer server{site.path()};
    std::unique_ptr<Client> client;
    std::unique_ptr<SimChannel> sim;
    // Taken before the constructor body puts the local server's address into the global. The
    // destructor writes it back, so later tests in this process don't inherit a dead address.
    std::string savedUrl = AppConst::WebUrl;

    explicit ChannelPhone(ChannelScenario scenario) {
        fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
        // Comes after the copy: fs::copy is given no overwrite option here, so a file already in
        // place would make it throw.
        test::writeIndexed(site.path(), "Hollowmere/res/VersionManage.txt", "1|v1.0.0|1");
        server.start();
        AppConst::WebUrl = server.baseUrl();
        client = std::make_unique<Client>(PlatformKind::Android);
        device().installLocation = HM_SIM_DIR "/android/base.apk";
        sim = std::make_unique<SimChannel>(client->world->loop, std::move(scenario));
        // These fields are static and keep what an earlier test in the same process left in them.
        // Once emptied, whatever the module reads from them was stored during this run.
        for (auto* f : {&Network::_sdk_token, &Network::_sdk_ChannelUserId, &Network::_sdk_channelId,
                        &Network::_sdk_DeviceId})
            f->clear();
        client->start();
    }
    // The simulated channel was given the client's loop, so it goes before the client. The
    // kept-alive connections are closed last, still ahead of the server, which is destroyed as a
    // member after this body.
    ~ChannelPhone() {
        sim.reset();
        client.reset();
        TransferManager::shared().closeConnections();
        AppConst::WebUrl = savedUrl;
    }
    bool run(const std::function<bool()>& until) { return test::runUntil(*client->world, until, 20); }
    bool logged(const std::string& s) { return client->log->contains(s); }
    // Counts Info lines holding the fragment, not occurrences: a line that has it twice counts
    // once, and other log levels are left out.
    int count(const std::string& fragment) {
        auto lines = client->log->texts(LogLevel::Info);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(fragment) != std::string::npos;
        }));
    }
    // Runs the given frames with the key down, then one more after the release so that the release
    // is processed before the caller checks.
    void backKey(int heldFrames) {
        client->scene().input().pressBackKey();
        client->world->frames(heldFrames);
        client->scene().input().releaseBackKey();
        client->world->frame();
    }
};

TEST(ChannelLogin, TheModuleReadsTheStoredLoginInSDKLoginThenFollowsSwitchesAndTheBackKey) {
    auto s = test::scenarioWith(false);
    // Both accounts' tokens contain tok-SECRET, so the single search at the end of the test covers
    // the login and the switch.
    s.switchAccount = ChannelScenario::Switch{1, {"u-2", "Birch", "tok-SECRET-2", ""}};
    ChannelPhone p(s);
    ASSERT_TRUE(p.run([&] { return p.logged("ChannelLogin: SDKLogin: shows"); }));
    EXPECT_TRUE(p.logged(std::string("ChannelLogin: SDKLogin: shows \"") + kShown +
                         "\" (token received, user name \"\")"));
    Node* account = p.client->scene().find("Canvas")->findChild("Account");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->getComponent<Text>()->text(), kShown);
    ASSERT_TRUE(p.run([&] { return p.logged("title: onSucceed, message: createRole reported"); }));

    ASSERT_TRUE(p.run([&] { return p.logged("ChannelLogin: SwitchAccount: shows"); }));
    EXPECT_EQ(account->getComponent<Text>()->text(), "账号 u-2 | 渠道 7 | 设备 DEV-7");
    EXPECT_EQ(p.count("ChannelLogin: SDKLogin"), 1);
    EXPECT_EQ(p.count("ChannelLogin: SwitchAccount"), 1);

    // Held for 10 frames, then for 1. A handler that fired on each held frame would log 11 times,
    // not the 2 expected below.
    p.backKey(10);
    p.backKey(1);
    p.client->world->frames(5);
    EXPECT_EQ(p.count("ChannelLogin: QuitGame"), 2);  // once per release, nothing while held
    AppStart::instance->SDKLoginOut();
    EXPECT_TRUE(p.logged("ChannelLogin: LoginOut: the account is gone from the screen"));
    EXPECT_EQ(account->getComponent<Text>()->text(), "");
    EXPECT_FALSE(p.logged("tok-SECRET"));
}

TEST(ChannelLogin, TheChannelsExitDialogEndsTheGameWithoutQuitGameAndAFailedLoginIsSaid) {
    auto s = test::scenarioWith(true);
    // Only the first login is given an error, which takes the module to SDKLoginFailed instead of
    // SDKLogin.
    s.logins[0].error = "cancelled";
    ChannelPhone p(s);
    ASSERT_TRUE(p.run([&] { return p.logged("ChannelLogin: SDKLoginFailed"); }));
    p.backKey(1);
    ASSERT_TRUE((*p.sim)->exitDialogOpen());
    (*p.sim)->confirmExitDialog();
    ASSERT_TRUE(p.run([&] { return p.client->world->loop.quitRequested(); }));
    EXPECT_TRUE(p.logged("title: onExitSuccess, message: 退出成功的回调里面调用"));
    // Confirming the channel's dialog has already requested the quit, so the module's own back key
    // handling must not have run as well.
    EXPECT_FALSE(p.logged("ChannelLogin: QuitGame"));
}

TEST(ChannelLogin, TheDesktopStartLogsInToNothingAndGoesOn) {
    TempDir layout;
    // The module's folder sits beside Assets, not inside it, since applicationData below points at
    // the Assets folder of this layout.
    fs::create_directories(layout / "Hollowmere_HotFix");
    fs::copy_file(HM_MANAGED_DIR "/Hollowmere_HotFix.dll", layout / "Hollowmere_HotFix/Hollowmere_HotFix.dll");
    fs::copy_file(HM_MANAGED_DIR "/Hollowmere_HotFix.dll.mdb", layout / "Hollowmere_HotFix/Hollowmere_HotFix.pdb");
    Client c(PlatformKind::WindowsEditor);
    // Leaves the process without a channel, so the login call has to return without any callback.
    // The absence of "title: " lines at the end checks that.
    ChannelSdk::install(nullptr);
    device().applicationData = layout / "Assets";
    c.start();
    ASSERT_TRUE(test::runUntil(*c.world, [&] { return c.log->contains("GameScreen: 30 frames"); }, 20));
    EXPECT_TRUE(c.log->contains("ChannelLogin: logging in through the channel"));
    EXPECT_TRUE(c.log->contains("channel: no channel SDK on this platform; login does nothing"));
    EXPECT_FALSE(c.log->contains("title: "));
}

// A whole run of the executable with a scenario file: the module shows the account, and the
// token is in no line of the console or of the log file.
TEST(ChannelLogin, AFullRunNeverWritesTheTokenToAnyLogSink) {
    TempDir dir;
    const std::string token = "tok-7f3a9c-NEVER-LOGGED";
    // The raw string is broken around the token so that the scenario and the searches below use
    // the same constant.
    dir.write("channel.json", R"({"exitDialog": false, "channelType": 31, "deviceId": "DEV-RUN",
        "logins": [{"uid": "run-1", "userName": "Runner", "token": ")" + token + R"(", "delay": 0.2}]})");
    std::string scenario = dir / "channel.json", logFile = dir / "run.log", console = dir / "console.txt";
    std::string data = dir / "data";
    const char* argv[] = {HM_HOLLOWMERE_EXE, "--log-file", logFile.c_str(), "demo", "--data-dir", data.c_str(),
                          "--channel", scenario.c_str(), nullptr};
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    // With an empty standard input the child can't block on, or take input from, the terminal
    // running the tests.
    posix_spawn_file_actions_addopen(&io, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so standard output already points at the
    // console file when standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&io, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    // posix_spawn returns the error number itself, 0 for success, and does not report through
    // errno.
    ASSERT_EQ(posix_spawn(&child, HM_HOLLOWMERE_EXE, &io, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&io);
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code is meaningful only after a normal exit; a child ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string logged = files::readText(logFile), shown = files::readText(console);
    // Shows that the login really happened with the scenario's values. Without it, the token
    // searches below would also pass on a run that never logged in.
    EXPECT_NE(logged.find("ChannelLogin: SDKLogin: shows \"账号 run-1 | 渠道 31 | 设备 DEV-RUN\""), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("ChannelLogin: SDKLogin: shows"), std::string::npos);
    EXPECT_EQ(logged.find(token), std::string::npos);
    EXPECT_EQ(shown.find(token), std::string::npos);
    // The start of the token alone is searched for too, so a line with a shortened token also
    // fails the test.
    EXPECT_EQ(logged.find("tok-7f3a9c"), std::string::npos);
}

}  // namespace
}  // namespace hm
