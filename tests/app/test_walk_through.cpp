// The demo's whole walk-through as `make run` shows it, with the update server and the sample
// game server on 127.0.0.1 (ports picked free): the phases in order, the line-up the game server
// recorded, the pack download's counters, the downloaded module running and a clean exit; a second
// start on the same data folder goes straight to the version check, runs that module again and logs
// in again; a client killed during the session logs in again with the same account at its next
// start; without Node.js the demo stops after the channel login, saying why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/game_server.h"
#include "platform/system/files.h"
#include "support/executable.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::Executable;

const char* kNodeModules = HM_SOURCE_DIR "/.deps/pinus/node_modules";

// Why the sample game server cannot run here, or "".
std::string missingGameServer() {
    if (!nodeAvailable()) return "Node.js is not installed (scripts/setup.sh installs it)";
    if (!fs::exists(std::string(kNodeModules) + "/pinus")) return "pinus is not installed in .deps (scripts/setup.sh)";
    return {};
}

// The phases of the demo's summary line ("demo: ran N phases: a, b, ...; ...").
std::vector<std::string> phasesOf(const std::string& output) {
    auto at = output.rfind("demo: ran ");
    if (at == std::string::npos) return {};
    auto from = output.find(": ", at + 10);
    auto to = output.find(';', from);
    std::vector<std::string> out;
    std::string list = output.substr(from + 2, to - from - 2);
    for (std::size_t p = 0; p <= list.size();) {
        auto comma = list.find(", ", p);
        out.push_back(list.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
        if (comma == std::string::npos) break;
        p = comma + 2;
    }
    return out;
}

// A count of the summary line ("...; 13 files, 4 requests, 2 pushes, 1.1 s"); -1 when missing.
int counted(const std::string& output, const std::string& what) {
    auto at = output.rfind(" " + what + ",");
    if (at == std::string::npos) return -1;
    auto from = output.rfind(' ', at - 1);
    return std::stoi(output.substr(from + 1, at - from - 1));
}

Json record(const std::string& gameDir) { return Json::parse(files::readText(gameDir + "/data/lineups.json")); }

const std::vector<std::string> kAfterTheHandOver = {
    "module loading", "module running", "channel login", "gateway", "connector", "game login",
    "line-up from the server", "card dragged", "line-up saved", "server push", "resource pack", "back key",
    "exit dialog", "exit"};

TEST(WalkThrough, AFirstStartRunsToTheExitDialogAndTheNextStartLogsInAgain) {
    if (auto why = missingGameServer(); !why.empty()) GTEST_SKIP() << why;
    test::TempDir data, game;
    auto began = std::chrono::steady_clock::now();
    Executable first({"demo", "--data-dir", data.path(), "--game-data", game.path()});
    ASSERT_EQ(first.finish(), 0) << first.output;
    std::vector<std::string> expected = {"extraction", "version check", "update offer", "update download"};
    expected.insert(expected.end(), kAfterTheHandOver.begin(), kAfterTheHandOver.end());
    EXPECT_EQ(phasesOf(first.output), expected) << first.output;
    EXPECT_NE(first.output.find("demo: the walk-through ran to the channel's exit"), std::string::npos);
    EXPECT_NE(first.output.find("[wait] 正在连接服务器..."), std::string::npos);  // the connect's indicator
    // The update brought a newer build of the sample module, and that is the code that runs.
    const char* updated = "InitGame: shows \"Hollowmere · updated\" (the update build of the module)";
    EXPECT_NE(first.output.find(updated), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Lineup: Aldric moves to slot 3, team [-, Eirik, Aldric]"), std::string::npos);
    // The pack download's counters moved up to its end.
    for (const char* line : {"ResPack: 1 of 7", "ResPack: the pack download has ended, 7 of 7",
                             "demo: the background pack download has ended: 7 of 7 files"})
        EXPECT_NE(first.output.find(line), std::string::npos) << line;
    // The login, the line-up, the save of the dragged team and the one of the save button.
    EXPECT_GE(counted(first.output, "requests"), 3) << first.output;
    EXPECT_GE(counted(first.output, "pushes"), 1);
    Json saved = record(game.path())["100001"];
    EXPECT_EQ(saved["lineup"], (Json{"-", "Eirik", "Aldric"}));
    EXPECT_EQ(saved["version"], 2);
    EXPECT_EQ(saved["logins"], 1);

    // Nothing to extract and nothing newer: the version check, then the module and a new login
    // that finds the saved line-up.
    Executable second({"demo", "--data-dir", data.path(), "--game-data", game.path()});
    ASSERT_EQ(second.finish(), 0) << second.output;
    expected = {"version check"};
    expected.insert(expected.end(), kAfterTheHandOver.begin(), kAfterTheHandOver.end());
    EXPECT_EQ(phasesOf(second.output), expected) << second.output;
    EXPECT_EQ(second.output.find("launcher: UnzipFile"), std::string::npos);
    EXPECT_EQ(second.output.find("launcher: ChackLoad"), std::string::npos);
    EXPECT_NE(second.output.find(updated), std::string::npos);  // the downloaded module, again
    EXPECT_NE(second.output.find("GameSession: logged in to the game server as 100001"), std::string::npos);
    EXPECT_NE(second.output.find("Lineup: team from the game server [-, Eirik, Aldric]"), std::string::npos);
    saved = record(game.path())["100001"];
    EXPECT_EQ(saved["logins"], 2);
    EXPECT_EQ(saved["version"], 4);
    std::printf("the two starts took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

// The game server outlives the client here: it sees the killed client's connection go and the
// same account come back from the restarted one.
TEST(WalkThrough, AClientKilledDuringTheSessionLogsInAgainWithTheSameAccount) {
    if (auto why = missingGameServer(); !why.empty()) GTEST_SKIP() << why;
    test::TempDir data, run;
    const std::string token = "kill-test-token-7f3a";
    GameServer server;
    ASSERT_TRUE(server.start({HM_SOURCE_DIR "/examples/game-server", kNodeModules, run.path(), {{"100001", token}}, {}}))
        << server.why();
    run.write("channel.json", R"({"logins": [{"uid": "100001", "userName": "Rowan", "token": ")" + token + R"("}]})");
    const std::vector<std::string> args = {"--gateway", "127.0.0.1", "--channel", run / "channel.json", "demo",
                                           "--data-dir", data.path(), "--gateway-port", std::to_string(server.gatePort())};

    {
        Executable killed(args);
        ASSERT_TRUE(killed.readUntil("GameSession: logged in to the game server as 100001")) << killed.output;
        killed.signal(SIGKILL);
        EXPECT_EQ(killed.finish(), 128 + SIGKILL);
    }
    Executable again(args);
    ASSERT_EQ(again.finish(), 0) << again.output << server.output();
    EXPECT_EQ(again.output.find("launcher: UnzipFile"), std::string::npos);  // the first start's extraction holds
    EXPECT_NE(again.output.find("GameSession: logged in to the game server as 100001"), std::string::npos);
    EXPECT_NE(again.output.find("GameSession: the server confirmed line-up version"), std::string::npos);
    EXPECT_EQ(record(run.path())["100001"]["logins"], 2);
}

// In a window (drawn off screen here) the same walk-through plays on the real clock.
TEST(WalkThrough, InAWindowItPlaysOnTheRealClock) {
    if (auto why = missingGameServer(); !why.empty()) GTEST_SKIP() << why;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto began = std::chrono::steady_clock::now();
    Executable demo({"demo", "--window"});
    ::unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(demo.finish(), 0) << demo.output;
    EXPECT_EQ(phasesOf(demo.output).size(), 18u) << demo.output;
    // The scripted pauses alone are some seconds of frame time.
    EXPECT_GT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

// A phase that does not come ends the demo with a non-zero exit and one line naming it: here the
// game server refuses a token the channel issued but the server never learnt.
TEST(WalkThrough, ARefusedGameLoginStopsTheDemoNamingThePhase) {
    if (auto why = missingGameServer(); !why.empty()) GTEST_SKIP() << why;
    test::TempDir run;
    GameServer server;
    ASSERT_TRUE(server.start({HM_SOURCE_DIR "/examples/game-server", kNodeModules, run.path(), {{"100001", "the-right-one"}}, {}}))
        << server.why();
    run.write("channel.json", R"({"logins": [{"uid": "100001", "userName": "Rowan", "token": "another-one"}]})");
    Executable demo({"--gateway", "127.0.0.1", "--channel", run / "channel.json", "demo", "--gateway-port",
                     std::to_string(server.gatePort())});
    EXPECT_EQ(demo.finish(), 1) << demo.output;
    EXPECT_NE(demo.output.find("demo: stopped: the game login did not come: GameSession: the game server refused the login (401)"),
              std::string::npos)
        << demo.output;
    auto phases = phasesOf(demo.output);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), "connector");
}

// Without Node.js the demo says so in one line, runs up to the channel login and stops there with a
// clear message and its own exit code. Paused at each phase (--step), an input that has ended lets
// every pause go on instead of hanging.
TEST(WalkThrough, WithoutNodeTheDemoStopsAfterTheChannelLoginSayingWhy) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    Executable demo({"demo", "--step"});
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(demo.finish(), 3) << demo.output;
    EXPECT_NE(demo.output.find("demo: no game server: Node.js is not installed"), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("demo: stopped: no game login after the channel login: Node.js is not installed"),
              std::string::npos)
        << demo.output;
    EXPECT_NE(demo.output.find("demo: phase 1: extraction; press a key to go on"), std::string::npos);
    EXPECT_NE(demo.output.find("demo: phase 7: channel login; press a key to go on"), std::string::npos);
    EXPECT_EQ(demo.output.find("GameSession: logged in"), std::string::npos);
}

// A channel whose first login fails: the module is told SDKLoginFailed, the channel login is not
// counted as a phase, and the demo stops at once naming it rather than waiting for what follows a
// login. No game server is needed for that.
TEST(WalkThrough, AFailedFirstChannelLoginIsNotCountedAndStopsTheDemoNamingIt) {
    test::TempDir run;
    run.write("channel.json", R"({"logins": [{"error": "the account is locked"},
                                             {"uid": "100001", "userName": "Rowan", "token": "t"}]})");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", "/nonexistent", 1);
    Executable demo({"--channel", run / "channel.json", "demo"});
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(demo.finish(), 3) << demo.output;
    EXPECT_NE(demo.output.find("ChannelLogin: SDKLoginFailed: the channel login failed"), std::string::npos) << demo.output;
    auto phases = phasesOf(demo.output);
    ASSERT_FALSE(phases.empty()) << demo.output;
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "channel login"), 0) << demo.output;
    EXPECT_EQ(phases.back(), "module running");
    EXPECT_NE(demo.output.find("demo: stopped: the channel login did not come: the channel reported a failed login"),
              std::string::npos)
        << demo.output;
}

// What the demo writes into a running game server's accounts file: its channel's logins added,
// an account's old token replaced, the others kept; readable by its owner only.
TEST(GameServerAccounts, TheDemosLoginsJoinTheFileOfAServerThatRuns) {
    test::TempDir dir;
    const std::string file = dir / "game/accounts.json";
    addGameServerAccounts(file, {{"100001", "old"}, {"7", "seven"}});
    addGameServerAccounts(file, {{"100001", "fresh"}});
    EXPECT_EQ(Json::parse(files::readText(file)),
              Json::parse(R"([{"uid": "7", "token": "seven"}, {"uid": "100001", "token": "fresh"}])"));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    dir.write("bad.json", "{\"accounts\": 1}");
    EXPECT_THROW(addGameServerAccounts(dir / "bad.json", {{"1", "t"}}), std::runtime_error);
    EXPECT_EQ(files::readText(dir / "bad.json"), "{\"accounts\": 1}");
}

}  // namespace
}  // namespace hm
