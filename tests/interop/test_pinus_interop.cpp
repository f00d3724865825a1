// The session against a real Pomelo server framework (pinus from the npm registry): a gate and a
// connector on ports of their own on 127.0.0.1, started once for the suite with the route
// dictionary switched on, so that routes travel as codes both ways.
#include <gtest/gtest.h>

#include "support/pinus_server.h"
#include "support/session_world.h"

namespace hm {
namespace {

using Json = nlohmann::json;

class PinusEnvironment : public ::testing::Environment {
public:
    test::PinusServer server;
    void SetUp() override { ASSERT_TRUE(server.start(HM_PINUS_DIR, "HM_USE_DICT=1")) << "the pinus server did not start"; }
    void TearDown() override { server.stop(); }
};

PinusEnvironment* const pinus = new PinusEnvironment;
testing::Environment* const server = testing::AddGlobalTestEnvironment(pinus);

struct Pinus : ::testing::Test, test::SessionWorld {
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

    forget();
    net->Reconnect(record());
    ASSERT_TRUE(test::eventually([&] { return count() == 2; }));
    EXPECT_EQ(got()[1], "1 连接服务器成功...");
    Json again;
    net->_requestData("connector.entry.echo", {{"n", 2}}, [&](const Json& r) { again = r; });
    ASSERT_TRUE(until([&] { return !again.is_null(); }));
    EXPECT_EQ(again["echo"]["n"], 2);
    net->_quitClient();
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
