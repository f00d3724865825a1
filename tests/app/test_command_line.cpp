// The hollowmere executable as a user runs it: help and version, arguments it refuses, the
// platform of the demo, a phone start against a server of one's own in real time, what a signal
// does, and what the demo leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>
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
                           "--reachability INT:INT in [0 - 2]=2", "--writable-folder TEXT=/", "simulated install",
                           "--gateway TEXT=127.0.0.1", "; port ", "--web-url TEXT:URL=http", "--version",
                           "Exit status: 0 ", "; 1 ", "; 2 the command line was refused"})
        EXPECT_NE(help.output.find(fragment), std::string::npos) << fragment << "\n" << help.output;
    Executable demoHelp({"demo", "--help"});
    EXPECT_EQ(demoHelp.finish(), 0);
    for (auto* fragment : {"--max-frames UINT=40000", "--gateway-port INT=0", "--platform TEXT:{android,iphone}=android",
                           "--sim TEXT:DIR=/", "; 3 there was no game server", "128+N ended by signal N"})
        EXPECT_NE(demoHelp.output.find(fragment), std::string::npos) << fragment << "\n" << demoHelp.output;
}

TEST(CommandLine, VersionIsOneLineOnStandardOutput) {
    Executable version({"--version"}, test::Spawn().withErrorsApart());
    EXPECT_EQ(version.finish(std::chrono::seconds(20)), 0);
    EXPECT_THAT(version.output, testing::MatchesRegex("hollowmere [0-9]+\\.[0-9]+\\.[0-9]+\n"));
    EXPECT_EQ(version.errors, "");
}

// Every argument that cannot be used is refused before anything runs: one line on standard error
// naming it, nothing on standard output, exit status 2.
TEST(CommandLine, ABadArgumentIsRefusedInOneLineNamingIt) {
    test::TempDir dir;
    dir.write("a-file", "x");
    const std::string file = dir / "a-file";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;  // what the line must say
    };
    const std::vector<Case> cases = {
        {{"demo", "--data-dir", file}, {"hollowmere demo: --data-dir: ", "is a file, not a folder"}},
        {{"demo", "--data-dir", file + "/below"}, {"--data-dir: ", "is a file, so no folder can be made"}},
        {{"--writable-folder", file, "--frames", "1"}, {"--writable-folder: ", "is a file"}},
        {{"--app-data", dir / "no-such-folder", "--frames", "1"}, {"--app-data: ", "does not exist"}},
        {{"--frames", "-3"}, {"--frames: expected a whole number", "\"-3\""}},
        {{"--frames", "1e3"}, {"--frames: ", "\"1e3\""}},
        {{"--fps", "abc"}, {"--fps: expected a number above 0, got \"abc\""}},
        {{"--fps", "0"}, {"--fps: expected a number above 0"}},
        {{"--fps", "inf"}, {"--fps: "}},
        {{"--script-time-limit", "-1"}, {"--script-time-limit: "}},
        {{"--gateway", "no-such-host.invalid"}, {"--gateway: cannot resolve the host \"no-such-host.invalid\""}},
        {{"--web-url", "127.0.0.1:8088/", "--frames", "1"}, {"--web-url: expected an http:// or https:// base URL"}},
        {{"--web-url", "ftp://127.0.0.1/", "--frames", "1"}, {"--web-url: ", "\"ftp://127.0.0.1/\""}},
        {{"--web-url", "http://127.0.0.1:8088", "--frames", "1"}, {"--web-url: must end with /"}},
        {{"--web-url", "http:///", "--frames", "1"}, {"--web-url: the URL names no host"}},
        {{"demo", "--update-server", "127.0.0.1/"}, {"hollowmere demo: --update-server: "}},
        {{"demo", "--max-frames", "0"}, {"--max-frames: expected a whole number, 1 or above"}},
        {{"demo", "--gateway-port", "65536"}, {"--gateway-port: expected a whole number from 0 to 65535"}},
        {{"demo", "--game-code-cache", file}, {"hollowmere demo: --game-code-cache: ", "is a file, not a folder"}},
        {{"--screenshot-every", "x", dir.path()}, {"--screenshot-every: N must be a whole number above 0"}},
        {{"--screenshot", dir / "no-such-folder/last.png", "--frames", "1"}, {"--screenshot: the folder of "}},
        {{"--screenshot", dir.path(), "--frames", "1"}, {"--screenshot: ", "is a folder, not a file"}},
        {{"--log-file", dir / "no-such-folder/client.log", "--frames", "1"}, {"--log-file: the folder of "}},
        {{"--screenshot-width", "9"}, {"--screenshot-width: expected a whole number from 16 to 8192"}},
        {{"demoo"}, {"unknown subcommand \"demoo\"; did you mean demo?"}},
        {{"--framez", "3"}, {"unknown option \"--framez\"; did you mean --frames?"}},
        {{"--platform", "toaster"}, {"--platform: "}},
        {{"--watch", "--frames", "1"}, {"--watch needs --app-data"}},
        {{"--watch", "--app-data", dir.path(), "--frames", "1"},
         {"--watch: --app-data ", "is not a module's data path: there is no ", "Hollowmere_HotFix.dll"}},
        {{"--watch", "--platform", "android", "--app-data", dir.path()}, {"--watch ", "--platform must be windows-editor"}},
        {{"demo", "--watch"}, {"--watch ", "the demo"}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Executable run(c.args, test::Spawn().withErrorsApart());
        EXPECT_EQ(run.finish(std::chrono::seconds(20)), 2) << run.output << run.errors;
        EXPECT_EQ(run.output, "");
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;  // one line
        EXPECT_LT(run.errors.size(), 300u) << run.errors;
        EXPECT_EQ(run.errors.rfind("hollowmere", 0), 0u) << run.errors;
        for (auto& n : c.named) EXPECT_NE(run.errors.find(n), std::string::npos) << n << "\n" << run.errors;
    }
}

// Warnings and errors go to standard error, the rest to standard output: a desktop start given
// a phone's channel scenario warns that it has no channel, and runs on.
TEST(CommandLine, WarningsGoToStandardErrorAndTheRestToStandardOutput) {
    test::TempDir dir, writable;
    dir.write("channel.json", "{}");
    Executable run({"--frames", "2", "--fps", "1000", "--channel", dir / "channel.json", "--writable-folder", writable.path()},
                   test::Spawn().withErrorsApart());
    EXPECT_EQ(run.finish(std::chrono::seconds(60)), 0) << run.output << run.errors;
    EXPECT_NE(run.errors.find("warning: channel: "), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("is for the simulated phones"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("hollowmere: ran 2 frames"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors.find("hollowmere: ran"), std::string::npos) << run.errors;
}

// A gateway given by host name is resolved to the address the session connects to.
TEST(CommandLine, AGatewayHostNameIsResolved) {
    Executable demo({"--gateway", "localhost", "demo", "--gateway-port", "9", "--max-frames", "1"});
    ASSERT_TRUE(demo.readUntil("demo: the game server's gateway ", std::chrono::seconds(30))) << demo.output;
    EXPECT_NE(demo.output.find("gateway 127.0.0.1:9"), std::string::npos) << demo.output;
}

// A quit signal ends the demo at once, also on the real clock of a window and at a --step
// prompt: its last lines say so, the exit status is 128 plus the signal, and the temporary data
// and game-server folders are gone. A start outside the demo ends as when its terminal closes.
TEST(CommandLine, ASignalEndsTheRunAtOnceWithItsLastLine) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* signalAfter;  // the line after which the signal comes
        int sig;
        int status;
        const char* lastWords;
        test::Spawn how;
    };
    const std::vector<Case> cases = {
        {"demo, SIGINT", {"demo"}, "demo: android start, data folder ", SIGINT, 128 + SIGINT,
         "demo: stopped: ended by SIGINT", {}},
        {"demo, SIGTERM", {"demo"}, "demo: android start, data folder ", SIGTERM, 128 + SIGTERM,
         "demo: stopped: ended by SIGTERM", {}},
        {"demo in a window, SIGINT", {"demo", "--window"}, "InitGame", SIGINT, 128 + SIGINT,
         "demo: stopped: ended by SIGINT", test::Spawn().withEnv("SDL_VIDEODRIVER=offscreen")},
        {"demo at a --step prompt, SIGINT", {"demo", "--step"}, "press a key to go on", SIGINT, 128 + SIGINT,
         "demo: stopped: ended by SIGINT", test::Spawn().withInputPipe()},
        {"desktop start, SIGINT", {"--fps", "200"}, "InitGame", SIGINT, 0, "hollowmere: ran ", {}},
        {"desktop start, SIGTERM", {"--fps", "200"}, "InitGame", SIGTERM, 0, "hollowmere: ran ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp, writable;
        test::Spawn how = c.how;
        how = how.withEnv("TMPDIR=" + tmp.path());
        std::vector<std::string> args = c.args;
        if (args.front() != "demo") args.insert(args.end(), {"--writable-folder", writable.path()});
        Executable run(args, how);
        ASSERT_TRUE(run.readUntil(c.signalAfter, std::chrono::seconds(60))) << run.output;
        auto signalled = Clock::now();
        run.signal(c.sig);
        EXPECT_EQ(run.finish(std::chrono::seconds(20)), c.status) << run.output;
        EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(5)) << run.output;
        EXPECT_NE(run.output.find(c.lastWords), std::string::npos) << run.output;
        if (args.front() == "demo") {
            EXPECT_NE(run.output.find("demo: ran "), std::string::npos) << run.output;
        }
        std::vector<std::string> left;
        for (auto& e : fs::directory_iterator(tmp.path()))
            if (e.path().filename().string().rfind("hollowmere-", 0) == 0) left.push_back(e.path().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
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

// The module author's loop in the terminal view: a desktop start with --watch runs each new build
// written over the module it runs; a build that does not load is named, and the last good one
// runs on.
TEST(CommandLine, WatchRunsEachNewBuildOfTheModule) {
    test::TempDir dir, writable;
    const std::string folder = dir / "Hollowmere_HotFix";
    fs::create_directories(dir / "Assets");
    fs::create_directories(folder);
    auto build = [&](const std::string& module) {
        // In place, as the compiler writes it.
        for (auto [from, to] : {std::pair{"Hollowmere_HotFix.dll", "Hollowmere_HotFix.dll"},
                                std::pair{"Hollowmere_HotFix.dll.mdb", "Hollowmere_HotFix.pdb"}}) {
            std::ifstream in(module + "/" + from, std::ios::binary);
            std::ofstream out(folder + "/" + to, std::ios::binary | std::ios::trunc);
            out << in.rdbuf();
        }
    };
    build(HM_TEST_MODULES_DIR "/LiveA");
    Executable run({"--app-data", dir / "Assets", "--watch", "--writable-folder", writable.path(), "--fps", "60"});
    ASSERT_TRUE(run.readUntil("InitGame A: start 1", std::chrono::seconds(60))) << run.output;
    EXPECT_NE(run.output.find("hollowmere: watching " + folder + "/Hollowmere_HotFix.dll"), std::string::npos);
    {
        std::ofstream out(folder + "/Hollowmere_HotFix.dll", std::ios::binary | std::ios::trunc);
        out << "MZ not an assembly";
    }
    ASSERT_TRUE(run.readUntil(folder + "/Hollowmere_HotFix.dll is not loaded: the module image is damaged",
                              std::chrono::seconds(30)))
        << run.output;
    ASSERT_TRUE(run.readUntil("A frame", std::chrono::seconds(30))) << run.output;
    build(HM_TEST_MODULES_DIR "/LiveB");
    ASSERT_TRUE(run.readUntil("InitGame B: start 1, canvas children 2", std::chrono::seconds(30))) << run.output;
    ASSERT_TRUE(run.readUntil("B frame", std::chrono::seconds(30))) << run.output;
    run.signal(SIGTERM);
    EXPECT_EQ(run.finish(std::chrono::seconds(30)), 0) << run.output;
    EXPECT_EQ(run.output.find("InitGame B", run.output.find("InitGame B") + 1), std::string::npos);  // once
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

// libzip (with the libcrypto and libbz2 it brings), libvorbisfile (with libvorbis and libogg) and
// zlib are loaded by the first zip file, the first sound clip and the first compressed answer: the
// desktop start reaches its module, and runs it, without any of them.
TEST(CommandLine, TheDesktopStartLoadsNeitherTheZipNorTheSoundLibrary) {
    ::setenv("LD_DEBUG", "files", 1);
    Executable desktop({"--frames", "2", "--fps", "1000"});
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(desktop.finish(), 0) << desktop.output;
    EXPECT_NE(desktop.output.find("InitGame"), std::string::npos) << desktop.output;
    for (const char* library : {"libzip", "libbz2", "libvorbis", "libogg", "libz.so"})
        EXPECT_EQ(desktop.output.find(library), std::string::npos) << library;
}

// libcrypto is loaded by the first digest or signature that needs it. A desktop start's only
// digest, the sample module image's, is the runtime's own, so neither a run that starts no module
// nor one that starts the sample module loads it.
TEST(CommandLine, ADesktopStartOfASmallModuleNeverLoadsTheCryptoLibrary) {
    ::setenv("LD_DEBUG", "files", 1);
    Executable version({"--version"});
    Executable desktop({"--frames", "1", "--fps", "1000"});
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(version.finish(), 0) << version.output;
    EXPECT_EQ(desktop.finish(), 0) << desktop.output;
    EXPECT_EQ(version.output.find("libcrypto"), std::string::npos) << version.output;
    EXPECT_NE(desktop.output.find("InitGame"), std::string::npos) << desktop.output;
    EXPECT_EQ(desktop.output.find("libcrypto"), std::string::npos) << desktop.output;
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
