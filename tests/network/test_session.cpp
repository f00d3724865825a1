/*
 * Runs Network's session code against two local peers, a gateway and a connector. ConnServer asks
 * the gateway for a host and port, then enters the connector there; results, replies, pushes and
 * drops come back through callbacks, some on the client thread and some after a hop to the main
 * thread. Where a test expects nothing more to happen, it waits a short fixed time on a condition
 * that stays false. The gateway address is static in Network, so the fixture sets it anew for each
 * test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "network/session_events.h"
#include "platform/system/thread_pool.h"
#include "support/session_world.h"

namespace hm {

struct NetworkSessionAccess {
    static void open(Network& n, const std::string& s) { n.OpenWaitUI(s); }
};

namespace {

using Json = nlohmann::json;
using test::PomeloPeer;

// The session events as "<kind> <route> [<code>]", in the order they came.
struct SessionEventRecord {
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex);
        return seen;
    }
    // Declared before subscription: members are built in this order and torn down in reverse, so
    // the lock and the list exist before subscribe() can call back and outlast the subscription.
    std::mutex mutex;
    std::vector<std::string> seen;
    Subscription subscription = SessionEvents::subscribe([this](const SessionEvent& e) {
        static const char* const kinds[] = {"ConnectorNamed", "Entered", "RequestSent", "Answered", "Pushed"};
        std::lock_guard lock(mutex);
        seen.push_back(std::string(kinds[static_cast<int>(e.kind)]) + " " + e.route +
                       (e.kind == SessionEvent::Kind::Answered ? " " + std::to_string(e.code) : ""));
    });
};

// A gateway and a connector on ports of their own, and a Network component on the start
// scene's shape (a parent with "UIManage").
struct Session : ::testing::Test, test::SessionWorld {
    PomeloPeer gate, connector;
    SessionEventRecord events;

    Session() {
        markThreads = true;
        gate.answer([this](const std::string& route, const Json&) {
            return route == "gate.entry.enter" ? Json{{"code", 200}, {"host", "127.0.0.1"}, {"port", connector.port()}}
                                               : Json{{"code", 404}};
        });
        Network::_Gateway_Host = "127.0.0.1";
        Network::_Gateway_Port = gate.port();
    }
};

TEST_F(Session, ConnServerGoesThroughTheGatewayToTheConnector) {
    NetworkSessionAccess::open(*net, "正在连接服务器...");
    ASSERT_NE(net->waitIndicator(), nullptr);
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return got().size() == 2; }));
    // The suffix is the thread that delivered the result: the 0 comes straight from the client
    // thread, the final one has hopped to the main thread.
    EXPECT_EQ(got(), (std::vector<std::string>{"0 正在连接服务器... @client", "1 连接服务器成功... @main"}));
    EXPECT_TRUE(Network::isConnected.load());
    w.frame();
    EXPECT_EQ(net->waitIndicator(), nullptr);  // closed before the result
    EXPECT_EQ(connector.received().back().route, "connector.entry.enter");
    EXPECT_EQ(gate.received().back().route, "gate.entry.enter");
    EXPECT_EQ(events.texts(), (std::vector<std::string>{"ConnectorNamed gate.entry.enter", "Entered connector.entry.enter"}));
}

TEST_F(Session, ReconnectReportsOnTheClientThreadAndKeepsTheIndicator) {
    NetworkSessionAccess::open(*net, "x");
    net->Reconnect(record());
    ASSERT_TRUE(test::eventually([&] { return got().size() == 2; }));
    EXPECT_EQ(got(), (std::vector<std::string>{"0 正在连接服务器... @client", "1 连接服务器成功... @client"}));
    w.frame();
    EXPECT_NE(net->waitIndicator(), nullptr);
}

TEST_F(Session, GatewayRefusalReportsNothingAndConnectorRefusalReportsMinusOne) {
    gate.answer([](auto&, auto&) { return Json{{"code", 500}}; });
    net->ConnServer(record());
    ASSERT_TRUE(test::eventually([&] { return gate.received().size() == 1; }));
    until([] { return false; }, 0.2);
    EXPECT_EQ(got(), (std::vector<std::string>{"0 正在连接服务器... @client"}));
    EXPECT_FALSE(Network::isConnected.load());
    EXPECT_EQ(connector.connections(), 0);

    forget();
    gate.answer([this](auto&, auto&) { return Json{{"code", 200}, {"host", "127.0.0.1"}, {"port", connector.port()}}; });
    connector.answer([](auto&, auto&) { return Json{{"code", 501}}; });
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return got().size() == 2; }));
    EXPECT_EQ(got()[1], "-1 连接服务器失败... @main");
    // The flag follows the connection to the connector, not the entry: it is true although entry
    // was refused with 501, and the refusal shows in the -1 result.
    EXPECT_TRUE(Network::isConnected.load());
    EXPECT_EQ(events.texts(), std::vector<std::string>{"ConnectorNamed gate.entry.enter"});  // no entry
}

TEST_F(Session, RepliesWithValuesOfTheWrongTypeCountAsMissing) {
    // The gateway's "host" and "port" and either entry's "code": a value of another type is as if
    // the key were missing; nothing throws.
    struct Case {
        const char* what;
        Json gateway;
        // A float counts as the wrong type even where cutting it would give success: 200.5 would
        // become 200, yet the expected result is -1.
        Json entry;
        std::vector<std::string> results;
    } cases[] = {
        {"host a number", {{"code", 200}, {"host", 123}, {"port", 0}}, {{"code", 200}}, {"0 正在连接服务器..."}},
        {"host null", {{"code", 200}, {"host", nullptr}, {"port", 0}}, {{"code", 200}}, {"0 正在连接服务器..."}},
        {"port a text", {{"code", 200}, {"host", "127.0.0.1"}, {"port", "x"}}, {{"code", 200}}, {"0 正在连接服务器..."}},
        {"port too big", {{"code", 200}, {"host", "127.0.0.1"}, {"port", 18446744073709551615ull}}, {{"code", 200}},
         {"0 正在连接服务器..."}},
        {"gateway code a text", {{"code", "200"}}, {{"code", 200}}, {"0 正在连接服务器..."}},
        {"gateway reply an array", Json::array({200}), {{"code", 200}}, {"0 正在连接服务器..."}},
        {"entry code a float", {{"code", 200}, {"host", "127.0.0.1"}, {"port", 0}}, {{"code", 200.5}},
         {"0 正在连接服务器...", "-1 连接服务器失败..."}},
        {"entry reply a string", {{"code", 200}, {"host", "127.0.0.1"}, {"port", 0}}, "ok",
         {"0 正在连接服务器...", "-1 连接服务器失败..."}},
    };
    markThreads = false;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        Json g = c.gateway;
        // Port 0 in the table stands for the connector's real port, filled in here so that the
        // field under test is the only bad one.
        if (g.is_object() && g.contains("port") && g["port"] == 0) g["port"] = connector.port();
        gate.answer([g](auto&, auto&) { return g; });
        Json e = c.entry;
        connector.answer([e](auto&, auto&) { return e; });
        net->ConnServer(record());
        until([&] { return got().size() >= c.results.size() && gate.received().size() > 0; }, 5);
        until([] { return false; }, 0.1);
        EXPECT_EQ(got(), c.results);
        // Drops any connection this case made, so the next one starts unconnected.
        net->_quitClient();
        w.frame();
    }
}

TEST_F(Session, RequestsPushesAndDropsReachTheMainThread) {
    std::vector<int> states;
    std::vector<int> second;
    net->_eventClient([&](int s) { states.push_back(s); });
    net->_eventClient([&](int s) { second.push_back(s); });
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return got().size() == 2; }));

    // Replaces the entry answers, so it has to come after the connect. These replies have no
    // top-level "code", which is why the Answered event below shows 0.
    connector.answer([](const std::string& route, const Json& body) { return Json{{"route", route}, {"echo", body}}; });
    std::vector<std::string> seen;  // main thread only
    net->_requestData("chat.send", {{"text", "hi"}}, [&](const Json& r) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        seen.push_back(r["echo"]["text"]);
    });
    net->_onClient("onChat", [&](const Json& b) { seen.push_back("a:" + b.value("t", "")); });
    net->_onClient("onChat", [&](const Json& b) { seen.push_back("b:" + b.value("t", "")); });
    // Waiting for the reply before the push fixes "hi" as the first element, so the sort below can
    // start after it.
    ASSERT_TRUE(until([&] { return seen.size() == 1; }));
    connector.push("onChat", {{"t", "x"}});
    ASSERT_TRUE(until([&] { return seen.size() == 3; }));
    std::sort(seen.begin() + 1, seen.end());  // each delivery hops on its own: any order
    EXPECT_EQ(seen, (std::vector<std::string>{"hi", "a:x", "b:x"}));
    // One push gives two Pushed events, one for each handler on the route.
    EXPECT_EQ(events.texts(), (std::vector<std::string>{"ConnectorNamed gate.entry.enter", "Entered connector.entry.enter",
                                                        "RequestSent chat.send", "Answered chat.send 0", "Pushed onChat",
                                                        "Pushed onChat"}));

    connector.kick();  // a drop: only the first subscription reports it, once
    ASSERT_TRUE(until([&] { return !states.empty(); }));
    until([] { return false; }, 0.1);
    EXPECT_EQ(states, std::vector<int>{3});
    EXPECT_TRUE(second.empty());
    EXPECT_FALSE(Network::isConnected.load());

    // After a reconnect the old subscriptions are gone.
    forget();
    net->Reconnect(record());
    ASSERT_TRUE(test::eventually([&] { return got().size() == 2; }));
    // A handler kept from before would take seen past 3. The event subscriber does live on: states
    // grows to 2 below.
    connector.push("onChat", {{"t", "late"}});
    until([] { return false; }, 0.2);
    EXPECT_EQ(seen.size(), 3u);

    net->_quitClient();  // while connected: 3 in a later frame
    ASSERT_TRUE(until([&] { return states.size() == 2; }));
    EXPECT_EQ(states.back(), 3);
    net->_quitClient();  // not connected: nothing
    until([] { return false; }, 0.1);
    EXPECT_EQ(states.size(), 2u);
}

TEST_F(Session, AResultUnderWayWhenItsComponentGoesIsDropped) {
    // Shared with the callback, so the count stays valid however long the callback is kept.
    auto calls = std::make_shared<std::atomic<int>>(0);
    net->_eventClient([calls](int) { ++*calls; });
    net->ConnServer(record());
    ASSERT_TRUE(until([&] { return got().size() == 2; }));
    // Every pool thread busy: the drop's hop waits in the pool's queue while the component is
    // replaced by another.
    Network::maxThreads = 100;
    // The raised cap keeps RunAsync from blocking here when the pool has as many threads as the
    // usual limit. The workers hold release by reference, so the test waits for the count to reach
    // 0 before going on.
    std::atomic<bool> release{false};
    for (std::size_t i = 0; i < ThreadPool::shared().size(); ++i)
        Network::RunAsync([&] { test::eventually([&] { return release.load(); }, 10); });
    connector.kick();
    // The count includes work still queued: with a pool of 4 it must reach 5, the four blocked
    // workers and the drop's hop.
    ASSERT_TRUE(test::eventually([&] { return Network::runningWorkers() == int(ThreadPool::shared().size()) + 1; }));
    net->node()->destroy();
    w.frame();
    // With a new component in place the queue accepts actions again, so the late result has to be
    // dropped because its own component is gone, not because queueing throws.
    Network* next = w.scene.find("Root")->createChild("Network2")->addComponent<Network>();
    release = true;
    ASSERT_TRUE(test::eventually([] { return Network::runningWorkers() == 0; }));
    // Static, so it is set back for later tests.
    Network::maxThreads = 8;
    w.frames(2);
    EXPECT_EQ(calls->load(), 0);  // not called back for the component that is gone
    // The fixture's pointer still named the destroyed component.
    net = next;
}

TEST_F(Session, RequestsBeforeAnyConnectRaiseAndAccountsAreKept) {
    EXPECT_THROW(net->_requestData("r", [](const Json&) {}), std::logic_error);
    EXPECT_THROW(net->_onClient("r", [](const Json&) {}), std::logic_error);
    // Stores the two values in static fields; no connection is made for it.
    Network::SaveAccount("player", "secret");
    EXPECT_EQ(Network::_v_acc, "player");
    EXPECT_EQ(Network::_v_pas, "secret");
    EXPECT_EQ(gate.connections(), 0);  // nothing sent
}

}  // namespace
}  // namespace hm
