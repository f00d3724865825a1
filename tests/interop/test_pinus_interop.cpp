// The session against a real Pomelo server framework (pinus from the npm registry): the gate on
// 14011 and the connector on 14012, all on 127.0.0.1, started once for the suite with the route
// dictionary switched on, so that routes travel as codes both ways.
#include <gtest/gtest.h>

#include "network/network.h"
#include "platform/resources/resources.h"
#include "support/pinus_server.h"
#include "support/pomelo_peer.h"
#include "support/world.h"
#include "ui/panels/panel_types.h"

namespace hm {
namespace {

using Json = nlohmann::json;

class PinusEnvironment : public ::testing::Environment {
public:
    test::PinusServer server;
    void SetUp() override { ASSERT_TRUE(server.start(HM_PINUS_DIR, "HM_USE_DICT=1")) << "the pinus server did not start"; }
    void TearDown() override { server.stop(); }
};

testing::Environment* const server = testing::AddGlobalTestEnvironment(new PinusEnvironment);

struct Pinus : ::testing::Test {
    test::World w;
    Network* net = nullptr;
    std::mutex m;
    std::vector<std::string> results;
    Pinus() {
        registerPanelComponentTypes(ComponentRegistry::global());
        resources().setPackageFolder(HM_SOURCE_DIR "/assets");
        Network::_Gateway_Host = "127.0.0.1";
        Network::_Gateway_Port = 14011;
        Node* root = w.scene.createNode("Root");
        root->createChild("UIManage");
        net = root->createChild("Network")->addComponent<Network>();
    }
    Network::ConnectCallback record() {
        return [this](int code, const std::string& text) {
            std::lock_guard lock(m);
            results.push_back(std::to_string(code) + " " + text);
        };
    }
    std::size_t count() {
        std::lock_guard lock(m);
        return results.size();
    }
    bool until(const std::function<bool()>& done, double seconds = 10) {
        return test::eventually(
            [&] {
                w.frame();
                return done();
            },
            seconds);
    }
};

TEST_F(Pinus, ConnectRequestPushKickAndReconnect) {
    std::vector<int> states;
    net->_eventClient([&](int s) { states.push_back(s); });
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return count() == 2; })) << count() << " results; connected " << Network::isConnected.load();
    EXPECT_EQ(results, (std::vector<std::string>{"0 正在连接服务器...", "1 连接服务器成功..."}));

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

    results.clear();
    net->Reconnect(record());
    ASSERT_TRUE(test::eventually([&] { return count() == 2; }));
    EXPECT_EQ(results[1], "1 连接服务器成功...");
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
