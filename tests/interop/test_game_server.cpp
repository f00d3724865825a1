// The sample game server of the demo (examples/game-server on pinus) against the client's
// session, as the sample module uses it: the two-stage connect, the login with the token the
// channel issued (a wrong one refused), a saved line-up confirmed by a push and kept in the
// server's record, a second login of the same account kicking the first session, and its
// modules' compiled code kept for the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/game_server.h"
#include "network/pomelo/pomelo_client.h"
#include "support/session_world.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

using Json = nlohmann::json;

TEST(SampleGameServer, LoginLineupPushAndKickOnASecondLogin) {
    test::TempDir run;
    GameServer server;
    GameServerOptions o{HM_SOURCE_DIR "/examples/game-server", HM_PINUS_DEPS "/node_modules", run.path(),
                        {{"hero-42", "t0k3n-of-hero-42"}}, {}};
    ASSERT_TRUE(server.start(o)) << server.why();
    Network::_Gateway_Host = "127.0.0.1";
    Network::_Gateway_Port = server.gatePort();

    test::SessionWorld s;
    std::vector<int> states;
    s.net->_eventClient([&](int st) { states.push_back(st); });
    s.net->ConnServer(s.record());
    ASSERT_TRUE(s.until([&] { return s.got().size() == 2; })) << server.output();
    EXPECT_EQ(s.got()[1], "1 连接服务器成功...");

    auto ask = [&](const std::string& route, const Json& body) {
        Json answer;
        s.net->_requestData(route, body, [&](const Json& r) { answer = r; });
        EXPECT_TRUE(s.until([&] { return !answer.is_null(); })) << route;
        return answer;
    };
    EXPECT_EQ(ask("connector.lineup.get", Json::object())["code"], 403);  // not logged in yet
    EXPECT_EQ(ask("connector.entry.login", {{"uid", "hero-42"}, {"token", "wrong"}})["code"], 401);
    EXPECT_EQ(ask("connector.entry.login", {{"uid", "nobody"}, {"token", ""}})["code"], 401);
    Json login = ask("connector.entry.login", {{"uid", "hero-42"}, {"token", "t0k3n-of-hero-42"}});
    EXPECT_EQ(login["code"], 200);
    EXPECT_EQ(login["lineup"], Json::array());

    std::vector<Json> pushes;
    s.net->_onClient("onLineup", [&](const Json& b) { pushes.push_back(b); });
    EXPECT_EQ(ask("connector.lineup.save", {{"lineup", "not a list"}})["code"], 400);
    EXPECT_EQ(ask("connector.lineup.save", {{"lineup", {"Aria", "Bram", "Cato"}}})["code"], 200);
    ASSERT_TRUE(s.until([&] { return pushes.size() == 1; }));
    EXPECT_EQ(pushes[0]["lineup"], (Json{"Aria", "Bram", "Cato"}));
    EXPECT_EQ(pushes[0]["version"], 1);
    Json record = Json::parse(server.savedRecord());
    EXPECT_EQ(record["hero-42"]["lineup"], (Json{"Aria", "Bram", "Cato"}));
    EXPECT_EQ(ask("connector.lineup.get", Json::object())["lineup"], (Json{"Aria", "Bram", "Cato"}));

    // The same account on another device: the first session is kicked and told so.
    pomelo::PomeloClient other;
    std::atomic<int> otherLogin{0};
    other.initialise("127.0.0.1", server.connectorPort(), [&] {
        other.connect([&](const Json&) {
            other.request("connector.entry.enter", Json::object(), [&](const Json&) {
                other.request("connector.entry.login", {{"uid", "hero-42"}, {"token", "t0k3n-of-hero-42"}},
                              [&](const Json& r) { otherLogin = r.value("code", 0); });
            });
        });
    });
    ASSERT_TRUE(s.until([&] { return otherLogin.load() != 0 && !states.empty(); })) << server.output();
    EXPECT_EQ(otherLogin.load(), 200);
    EXPECT_EQ(states, std::vector<int>{3});
    other.disconnect();
    s.net->_quitClient();
    server.stop();
    EXPECT_FALSE(server.running());
}

// No port is picked for the server and let go before it binds (another process could take it in
// between): each server binds one of the system's choosing and names it.
TEST(SampleGameServer, BindsPortsOfTheSystemsChoosingAndNamesThem) {
    test::TempDir run;
    GameServer server;
    ASSERT_TRUE(server.launch({HM_SOURCE_DIR "/examples/game-server", HM_PINUS_DEPS "/node_modules", run.path(), {}, {}}))
        << server.why();
    ASSERT_TRUE(server.awaitReady()) << server.why();
    EXPECT_GT(server.gatePort(), 0);
    EXPECT_GT(server.connectorPort(), 0);
    EXPECT_NE(server.gatePort(), server.connectorPort());
    const std::string out = server.output();
    EXPECT_NE(out.find("game server: gate listens on 127.0.0.1:" + std::to_string(server.gatePort()) + "\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("game server: connector listens on 127.0.0.1:" + std::to_string(server.connectorPort()) + "\n"),
              std::string::npos) << out;
    server.stop();
    EXPECT_EQ(server.gatePort(), 0);

    // Started again in the same folder, where the earlier run's configuration (with a master port
    // nobody listens on now) is still lying: the gate and connector, which start beside the
    // master, read this run's configuration and come up.
    ASSERT_TRUE(server.launch({HM_SOURCE_DIR "/examples/game-server", HM_PINUS_DEPS "/node_modules", run.path(), {}, {}}))
        << server.why();
    ASSERT_TRUE(server.awaitReady()) << server.why();
    EXPECT_GT(server.gatePort(), 0);
    EXPECT_NE(server.output().find("game server: connector listens on 127.0.0.1:" + std::to_string(server.connectorPort())),
              std::string::npos);
    server.stop();
}

// The modules' compiled code is kept in the cache folder once the servers have started, and the
// next start takes it from there instead of compiling pinus again.
TEST(SampleGameServer, KeepsItsModulesCompiledCodeForTheNextStart) {
    test::TempDir run;
    GameServer server;
    const GameServerOptions o{HM_SOURCE_DIR "/examples/game-server", HM_PINUS_DEPS "/node_modules", run.path(), {},
                              run / "code-cache"};
    ASSERT_TRUE(server.start(o)) << server.why();
    const auto written = [&] {
        for (const char* kind : {"master", "gate", "connector"})
            if (!std::filesystem::exists(run / ("code-cache/" + std::string(kind) + ".v8cache"))) return false;
        return true;
    };
    // Written just after the started notes, beside the server's first answers.
    for (int i = 0; i < 5000 && !written(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(written()) << server.output();
    EXPECT_EQ(std::filesystem::status(run / "code-cache").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    server.stop();

    ASSERT_TRUE(server.start(o)) << server.why();
    const std::string out = server.output();
    for (const char* kind : {"gate", "connector"}) {
        const std::string line = std::string("game server: ") + kind + " compiled 0 modules, ";
        const auto at = out.find(line);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_GT(std::stoi(out.substr(at + line.size())), 100) << out;  // pinus and what it loads
    }
    server.stop();
}

TEST(SampleGameServer, StartedNoteNamesAPortOrNone) {
    const std::pair<const char*, int> cases[] = {
        {R"({"pid": 12, "port": 40123})", 40123},
        {R"({"port": 1})", 1},
        {R"({"port": 65535})", 65535},
        {R"({"pid": 12})", 0},
        {R"({"port": 0})", 0},
        {R"({"port": -5})", 0},
        {R"({"port": 65536})", 0},
        {R"({"port": "4000"})", 0},
        {R"({"port": 4000.5})", 0},
        {R"([4000])", 0},
        {"12", 0},
        {"", 0},
        {R"({"port": 4000)", 0},
    };
    for (auto& [note, port] : cases) EXPECT_EQ(startedNotePort(note), port) << note;
}

TEST(SampleGameServer, SaysWhyItCannotStart) {
    test::TempDir run;
    GameServer server;
    EXPECT_FALSE(server.start({HM_SOURCE_DIR "/examples/game-server", run.path() + "/no-modules", run.path(), {}, {}}));
    EXPECT_NE(server.why().find("pinus is not installed"), std::string::npos) << server.why();
}

}  // namespace
}  // namespace hm
