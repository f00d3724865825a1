// The session against a real Pomelo server framework (pinus from the npm registry): a gate and a
// connector on ports of their own on 127.0.0.1, started once for the suite with the route
// dictionary and protobuf switched on, so that routes travel as codes both ways and the bodies of
// the routes in its proto files as protobuf.
#include <gtest/gtest.h>

#include "platform/system/log.h"
#include "support/pinus_server.h"
#include "support/session_world.h"

namespace hm {
namespace {

using Json = nlohmann::json;

class PinusEnvironment : public ::testing::Environment {
public:
    test::PinusServer server;
    void SetUp() override { ASSERT_TRUE(server.start(HM_PINUS_DIR, "HM_USE_DICT=1 HM_USE_PROTOBUF=1")) << "the pinus server did not start"; }
    void TearDown() override { server.stop(); }
};

PinusEnvironment* const pinus = new PinusEnvironment;
testing::Environment* const server = testing::AddGlobalTestEnvironment(pinus);

struct Pinus : ::testing::Test, test::SessionWorld {
    ScopedLogCapture log;
    Pinus() {
        Network::_Gateway_Host = "127.0.0.1";
        Network::_Gateway_Port = pinus->server.gatePort();
    }
    std::size_t count() { return got().size(); }
};

TEST_F(Pinus, ConnectRequestPushKickAndReconnect) {
    std::vector<int> states;
    net->_eventClient([&](int s) { states.push_back(s); });
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return count() == 2; })) << count() << " results; connected " << Network::isConnected.load();
    EXPECT_EQ(got(), (std::vector<std::string>{"0 正在连接服务器...", "1 连接服务器成功..."}));

    Json echoed;
    net->_requestData("connector.entry.echo", {{"text", "hi"}}, [&](const Json& r) { echoed = r; });
    ASSERT_TRUE(until([&] { return !echoed.is_null(); }));
    EXPECT_EQ(echoed["echo"]["text"], "hi");

    std::vector<std::string> pushes;
    net->_onClient("onChat", [&](const Json& b) { pushes.push_back("a" + b.value("t", "")); });
    net->_onClient("onChat", [&](const Json& b) { pushes.push_back("b" + b.value("t", "")); });
    net->_requestData("connector.entry.pushMe", {{"t", "1"}}, [](const Json&) {});
    ASSERT_TRUE(until([&] { return pushes.size() == 2; }));
    std::sort(pushes.begin(), pushes.end());
    EXPECT_EQ(pushes, (std::vector<std::string>{"a1", "b1"}));

    net->_requestData("connector.entry.kickMe", [](const Json&) {});
    ASSERT_TRUE(until([&] { return !states.empty(); }));
    EXPECT_EQ(states, std::vector<int>{3});
    EXPECT_EQ(net->lastDropCause(), "kicked by the server: kicked by the test");
    EXPECT_TRUE(log->contains("断开链接: kicked by the server: kicked by the test"));
    EXPECT_FALSE(log->contains("keeps the route dictionary"));

    forget();
    net->Reconnect(record());
    ASSERT_TRUE(test::eventually([&] { return count() == 2; }));
    EXPECT_EQ(got()[1], "1 连接服务器成功...");
    // Neither the gate nor the connector sent its dictionary and protos again.
    for (int port : {pinus->server.gatePort(), pinus->server.connectorPort()})
        EXPECT_TRUE(log->contains("the handshake with 127.0.0.1:" + std::to_string(port) +
                                  " keeps the route dictionary and the protos it holds"));
    Json again;
    net->_requestData("connector.entry.echo", {{"n", 2}}, [&](const Json& r) { again = r; });
    ASSERT_TRUE(until([&] { return !again.is_null(); }));
    EXPECT_EQ(again["echo"]["n"], 2);
    net->_quitClient();
}

// A string the server cut inside a character reaches the module with U+FFFD for the half it
// kept, and the connection stays.
TEST_F(Pinus, ANameCutInsideACharacterIsReadWithTheReplacementCharacter) {
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return count() == 2; })) << count() << " results";
    Json answer;
    net->_requestData("connector.entry.cutName", Json::object(), [&](const Json& r) { answer = r; });
    ASSERT_TRUE(until([&] { return !answer.is_null(); })) << net->lastDropCause();
    EXPECT_EQ(answer, Json({{"code", 200}, {"name", "凌\xEF\xBF\xBD"}, {"after", "ok"}}));
    Json echoed;
    net->_requestData("connector.entry.echo", {{"text", "still here"}}, [&](const Json& r) { echoed = r; });
    ASSERT_TRUE(until([&] { return !echoed.is_null(); }));
    EXPECT_TRUE(Network::isConnected.load());
}

TEST_F(Pinus, ProtobufRequestsResponsesAndPushesRoundTripExactly) {
    net->ConnServer(record());  // the gate's reply and the entry's come as protobuf
    ASSERT_TRUE(until([&] { return count() == 2; })) << count() << " results";
    EXPECT_EQ(got()[1], "1 连接服务器成功...");

    Json sent = {{"id", 7},
                 {"delta", -42},
                 {"big", -5000000000ll},
                 {"weight", -1234.5},
                 {"ratio", 0.75},
                 {"flag", true},
                 {"name", "héllo, 世界"},
                 {"steps", {3, -1, 0, -300000}},
                 {"tags", {"a", "", "ünï"}},
                 {"at", {{"x", -1}, {"y", 2}}},
                 {"path", {{{"x", 0}, {"y", -9}}, {{"x", 2147483647}, {"y", -2147483648ll}}}}};
    Json echoed;
    net->_requestData("connector.entry.roundTrip", sent, [&](const Json& r) { echoed = r; });
    ASSERT_TRUE(until([&] { return !echoed.is_null(); }));
    EXPECT_EQ(echoed, Json({{"code", 200}, {"echo", sent}}));

    Json pushed;
    net->_onClient("onProto", [&](const Json& b) { pushed = b; });
    net->_requestData("connector.entry.pushProto", {{"delta", -7}, {"path", {{{"x", 5}, {"y", -5}}}}}, [](const Json&) {});
    ASSERT_TRUE(until([&] { return !pushed.is_null(); }));
    EXPECT_EQ(pushed, Json({{"delta", -7}, {"path", {{{"x", 5}, {"y", -5}}}}, {"weights", {0.25, -1e10}}}));

    // What the route's proto cannot carry is refused before anything is sent.
    EXPECT_THROW(net->_requestData("connector.entry.roundTrip", {{"id", 1}, {"lost", 2}}, [](const Json&) {}),
                 std::invalid_argument);
    EXPECT_THROW(net->_requestData("connector.entry.roundTrip", {{"delta", 1}}, [](const Json&) {}), std::invalid_argument);
    Json still;
    net->_requestData("connector.entry.echo", {{"n", 1}}, [&](const Json& r) { still = r; });
    ASSERT_TRUE(until([&] { return !still.is_null(); }));
    EXPECT_EQ(still["echo"]["n"], 1);
    net->_quitClient();
}

TEST_F(Pinus, ARefusedClientIsLoggedWithTheCode) {
    net->_client.clientType = "hollowmere-refused";  // the server's checkClient turns it away
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return log->contains("refused the handshake with code 501"); }));
    until([] { return false; }, 0.2);
    EXPECT_EQ(got(), std::vector<std::string>{"0 正在连接服务器..."});
    EXPECT_EQ(net->lastDropCause(), "the server refused the handshake with code 501");
    EXPECT_FALSE(Network::isConnected.load());
}

TEST_F(Pinus, ServerEndsASilentClientAfterItsHeartbeatTimeout) {
    std::vector<int> states;
    net->_eventClient([&](int s) { states.push_back(s); });
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return count() == 2; }));
    net->_client.heartbeatsPaused = true;  // the server's heartbeat is 1 s; it gives up after 2 s
    ASSERT_TRUE(until([&] { return !states.empty(); }, 15));
    EXPECT_EQ(states, std::vector<int>{3});
    net->_client.heartbeatsPaused = false;
}

}  // namespace
}  // namespace hm
