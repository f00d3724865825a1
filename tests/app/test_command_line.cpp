// The hollowmere executable as a user runs it: help, the platform of the demo, a phone start
// against a server of one's own in real time, and what the demo leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/reindexed.h"
#include "support/executable.h"
#include "support/temp_dir.h"
#include "tools/dev_server/dev_http_server.h"

extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::Executable;

TEST(CommandLine, HelpShowsTheDefaults) {
    Executable help({"--help"});
    EXPECT_EQ(help.finish(), 0);
    for (auto* fragment : {"--fps FLOAT:POSITIVE=30", "--frames UINT=0", "--platform TEXT=windows-player",
                           "--reachability INT:INT in [0 - 2]=2", "--writable-folder TEXT=/", "simulated install"})
        EXPECT_NE(help.output.find(fragment), std::string::npos) << fragment << "\n" << help.output;
}

TEST(CommandLine, ThePlatformBeforeDemoIsTheDemosPlatform) {
    Executable iphone({"--platform", "iphone", "demo", "--max-frames", "1"});
    EXPECT_TRUE(iphone.readUntil("demo: iphone start")) << iphone.output;
    iphone.finish();
    for (auto args : {std::vector<std::string>{"--platform", "windows-player", "demo"},
                      std::vector<std::string>{"--platform", "iphone", "demo", "--platform", "android"},
                      std::vector<std::string>{"--platform", "toaster"}}) {
        Executable refused(args);
        EXPECT_NE(refused.finish(), 0) << refused.output;
        EXPECT_NE(refused.output.find("platform"), std::string::npos) << refused.output;
    }
}

// A phone start outside the demo: any update server, a data folder of one's choosing, in real
// time until the terminal closes. Nothing appears in the working directory.
TEST(CommandLine, APhoneStartAgainstAnyServerRunsUntilTheTerminalCloses) {
    test::TempDir site, writable, cwd;
    fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
    test::writeIndexed(site.path(), "Hollowmere/res/VersionManage.txt", "1|v1.0.0|1");  // nothing newer
    DevHttpServer server(site.path());
    server.start();
    Executable phone({"--platform", "android", "--web-url", server.baseUrl(), "--writable-folder", writable.path(), "--fps",
               "200"},
              cwd.path());
    ASSERT_TRUE(phone.readUntil("InitGame")) << phone.output;
    phone.signal(SIGHUP);
    EXPECT_EQ(phone.finish(), 0) << phone.output;
    EXPECT_TRUE(fs::exists(writable / "hollowmere/GameVersion.txt"));
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

// The renderer's libraries cost a start that draws nothing some sixty shared libraries: they are
// loaded only when a window or a screenshot is asked for (the loader's own report tells).
TEST(CommandLine, OnlyAStartThatDrawsLoadsTheRenderersLibraries) {
    test::TempDir shots;
    ::setenv("LD_DEBUG", "files", 1);
    Executable plain({"--frames", "2", "--fps", "1000"});
    Executable drawing({"--frames", "2", "--fps", "1000", "--screenshot", shots / "last.png"});
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(plain.finish(), 0) << plain.output;
    EXPECT_EQ(drawing.finish(), 0) << drawing.output;
    EXPECT_NE(plain.output.find("InitGame"), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output.find("libSDL2"), std::string::npos);
    EXPECT_NE(drawing.output.find("libSDL2_ttf"), std::string::npos);
    EXPECT_TRUE(fs::exists(shots / "last.png"));
}

// libcurl and the protocols it brings (some thirty libraries) are loaded by the first HTTP
// transfer, and the HTTP server library by the demo's update server: the desktop start reads its
// module from local files and needs neither.
TEST(CommandLine, OnlyAStartThatFetchesLoadsTheTransferLibrary) {
    test::TempDir site, writable;
    fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
    test::writeIndexed(site.path(), "Hollowmere/res/VersionManage.txt", "1|v1.0.0|1");  // nothing newer
    DevHttpServer server(site.path());
    server.start();
    ::setenv("LD_DEBUG", "files", 1);
    Executable desktop({"--frames", "2", "--fps", "1000"});
    Executable phone({"--platform", "android", "--web-url", server.baseUrl(), "--writable-folder", writable.path(),
                      "--fps", "200"});
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(desktop.finish(), 0) << desktop.output;
    EXPECT_NE(desktop.output.find("InitGame"), std::string::npos) << desktop.output;
    EXPECT_EQ(desktop.output.find("libcurl"), std::string::npos);
    EXPECT_EQ(desktop.output.find("httplib"), std::string::npos);
    ASSERT_TRUE(phone.readUntil("InitGame")) << phone.output;
    phone.signal(SIGHUP);
    EXPECT_EQ(phone.finish(), 0) << phone.output;
    EXPECT_NE(phone.output.find("libcurl.so"), std::string::npos);
    EXPECT_GE(server.requestCount("/Hollowmere/res/VersionManage.txt"), 1);
}

TEST(CommandLine, TheDemoRemovesItsFolderAndEndsPromptly) {
    Executable demo({"demo"});
    ASSERT_TRUE(demo.readUntil("data folder ")) << demo.output;
    auto at = demo.output.rfind("data folder ");
    std::string folder = demo.output.substr(at + 12, demo.output.find('\n', at) - at - 12);
    ASSERT_TRUE(demo.readUntil("InitGame")) << demo.output;
    auto moduleRan = Clock::now();
    EXPECT_EQ(demo.finish(), 0) << demo.output;
    // The demo runs on a fast clock: once the module runs, only the wind-down is left, and it
    // does not wait for kept-alive connections to time out.
    EXPECT_LT(Clock::now() - moduleRan, std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

}  // namespace
}  // namespace hm
