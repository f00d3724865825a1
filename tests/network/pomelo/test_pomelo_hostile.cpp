// The Pomelo client against servers that misbehave: hostile handshake replies, heartbeat intervals
// out of range, kicks and closes, oversized sends, throwing callbacks, and a disconnect that
// races a connection attempt.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "network/pomelo/pomelo_client.h"
#include "platform/system/log.h"
#include "support/client_states.h"
#include "support/pomelo_peer.h"

namespace hm::pomelo {
namespace {

using test::eventually;
using test::PomeloPeer;
using State = PomeloClient::State;
using Json = nlohmann::json;

// A client linked to a test server, shaking hands; the log is captured.
struct Linked {
    // Declared first, so it is built before the peer and the client and destroyed after them, and
    // catches what they log while starting and stopping.
    ScopedLogCapture log;
    PomeloPeer peer;
    PomeloClient client;
    test::ClientStates states;
    std::atomic<bool> shook{false};

    // Returns without waiting for the handshake. The peer's replies must be set before the call,
    // and the test then waits for shook or for dropped.
    void start() {
        states.attach(client);
        client.initialise("127.0.0.1", peer.port(), [] {});
        client.connect([this](const Json&) { shook = true; });
    }
    bool dropped(double seconds = 5) {
        return eventually([&] { return states.has(State::Disconnected); }, seconds);
    }
    std::string lastLine() { return log->lines().empty() ? "" : log->lines().back().text; }
};

// Takes Json and not a number, so that a string or null can stand in the heartbeat field too.
Json withHeartbeat(Json seconds) { return {{"code", 200}, {"sys", {{"heartbeat", seconds}}}}; }

TEST(PomeloHostile, HandshakeRepliesThatEndTheConnection) {
    // Two of the intervals probe 32-bit limits. 3000000000 is above 2147483647 by itself;
    // 1500000000 is below it, but twice that, which is the silence limit, is not.
    struct Case {
        const char* what;
        Json reply;
        const char* raw;  // sent as the handshake body in place of `reply`
        const char* logged;
    } cases[] = {
        {"not JSON", nullptr, "<html>busy</html>", "the handshake reply is not a JSON object"},
        {"no code", {{"sys", Json::object()}}, nullptr, "the handshake reply has no code"},
        {"code of the wrong type", {{"code", "200"}}, nullptr, "the handshake reply has no code"},
        {"refused and left open", {{"code", 501}}, nullptr, "refused the handshake with code 501"},
        {"negative heartbeat", withHeartbeat(-1), nullptr, "heartbeat interval of -1 s"},
        {"heartbeat beyond any integer", withHeartbeat(3e9), nullptr, "heartbeat interval of 3000000000"},
        {"heartbeat that overflows when doubled", withHeartbeat(1.5e9), nullptr, "heartbeat interval of 1500000000"},
        {"heartbeat over a day", withHeartbeat(86401), nullptr, "heartbeat interval of 86401 s"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Linked l;
        // The peer keeps the socket open after a refusal, so the drop has to come from the client.
        l.peer.closeOnRefusal = false;
        // The package round the raw text is well formed; just its body is not JSON.
        if (c.raw) l.peer.rawHandshake = encodePackage(PackageType::Handshake, c.raw);
        else l.peer.handshake = c.reply;
        l.start();
        ASSERT_TRUE(l.dropped()) << "the connection stayed open";
        EXPECT_FALSE(l.shook.load());
        EXPECT_TRUE(l.log->contains(c.logged)) << l.lastLine();
        // The same text must be in the log and in lastDropCause, so a caller can learn the reason
        // without reading the log.
        EXPECT_NE(l.client.lastDropCause().find(c.logged), std::string::npos) << l.client.lastDropCause();
    }
}

TEST(PomeloHostile, HeartbeatsUnderASecondAreKeptAndSilenceIsTimedInMilliseconds) {
    {
        Linked l;
        l.peer.handshake = withHeartbeat(0.25);
        l.start();
        ASSERT_TRUE(eventually([&] { return l.shook.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        // Every 250 ms: three or so, never a flood, never none.
        EXPECT_GE(l.peer.heartbeats(), 2);
        // 900 ms hold three whole intervals of 250 ms. The range from 2 to 5 leaves room for a
        // slow or busy machine.
        EXPECT_LE(l.peer.heartbeats(), 5);
        EXPECT_FALSE(l.states.has(State::Disconnected));
    }
    {
        Linked l;
        l.peer.handshake = withHeartbeat(0.2);
        // The interval is 0.2 s = 200 ms, and twice that gives the 400 ms named in the log. A
        // client counting in whole seconds would get 0.
        l.peer.silent = true;
        l.start();
        ASSERT_TRUE(l.dropped(3));
        EXPECT_TRUE(l.log->contains("nothing from the server for 400 ms")) << l.lastLine();
    }
    for (Json none : {Json(0), Json("5"), Json(nullptr)}) {  // no heartbeat: none sent, no silence check
        SCOPED_TRACE(none.dump());
        Linked l;
        l.peer.handshake = withHeartbeat(none);
        l.start();
        ASSERT_TRUE(eventually([&] { return l.shook.load(); }));
        // A client that took "no heartbeat" for an interval of 0 ms would send, or give up, at
        // once, so a short pause is enough to show it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(l.peer.heartbeats(), 0);
        EXPECT_FALSE(l.states.has(State::Disconnected));
    }
}

TEST(PomeloHostile, DropsSayWhy) {
    struct Case {
        const char* what;
        std::function<void(PomeloPeer&)> act;
        // Searched for as a part of the logged text, so for a kick without a reason the plain
        // phrase is enough.
        const char* cause;
    } cases[] = {
        {"kick with a reason", [](PomeloPeer& p) { p.kick(R"({"reason":"logged in elsewhere"})"); },
         "kicked by the server: logged in elsewhere"},
        {"kick without one", [](PomeloPeer& p) { p.kick("{}"); }, "kicked by the server"},
        {"server close", [](PomeloPeer& p) { p.closeAll(); }, "the server closed the connection"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Linked l;
        l.start();
        ASSERT_TRUE(eventually([&] { return l.shook.load(); }));
        c.act(l.peer);
        ASSERT_TRUE(l.dropped());
        EXPECT_TRUE(l.log->contains(c.cause)) << l.lastLine();
        EXPECT_NE(l.client.lastDropCause().find(c.cause), std::string::npos) << l.client.lastDropCause();
    }
    Linked l;
    l.start();
    ASSERT_TRUE(eventually([&] { return l.shook.load(); }));
    l.client.disconnect();
    // Read without a wait: disconnect has set the cause by the time it returns.
    EXPECT_EQ(l.client.lastDropCause(), "disconnected by the client");
    l.client.disconnect();  // nothing open: the cause stays
    EXPECT_EQ(l.client.lastDropCause(), "disconnected by the client");
}

TEST(PomeloHostile, OversizedSendsAreTheCallersErrorAndNothingIsSent) {
    Linked l;
    l.start();
    ASSERT_TRUE(eventually([&] { return l.shook.load(); }));
    auto ignore = [](const Json&) {};
    EXPECT_THROW(l.client.request(std::string(256, 'r'), Json::object(), ignore), std::invalid_argument);
    EXPECT_THROW(l.client.notify(std::string(300, 'r'), Json::object()), std::invalid_argument);
    // The string alone fills kMaxBody, and the braces, key and quotes round it add 8 bytes, so the
    // body is too long before its head is counted.
    Json huge = {{"x", std::string(kMaxBody, 'x')}};
    EXPECT_THROW(l.client.request("r", huge, ignore), std::invalid_argument);
    EXPECT_THROW(l.client.notify("r", huge), std::invalid_argument);
    // The connection is unharmed, and the refused request used no id.
    std::atomic<bool> answered{false};
    // 255 is the longest route that the one-byte length can hold, so this one goes out.
    l.client.request(std::string(255, 'r'), Json::object(), [&](const Json&) { answered = true; });
    ASSERT_TRUE(eventually([&] { return answered.load(); }));
    // One message in all: none of the four refused sends left anything on the wire.
    ASSERT_EQ(l.peer.received().size(), 1u);
    EXPECT_EQ(l.peer.received()[0].id, 1u);
    EXPECT_FALSE(l.states.has(State::Disconnected));
}

// A package may hold kMaxBody bytes: its real head and the body. A request of exactly that size
// goes out; a byte more is refused and takes no id.
TEST(PomeloHostile, ARequestOfTheLargestPackageIsSent) {
    Linked l;
    l.start();
    ASSERT_TRUE(eventually([&] { return l.shook.load(); }));
    std::atomic<int> answered{0};
    // The head of request 1 on "r": the flag, a one-byte id, the route's length and "r".
    std::size_t room = kMaxBody - 4;
    JsonBody tooLong, exact;
    std::string error;
    // The brackets and quotes add 4 characters, so room - 3 letters make room + 1 bytes, one too
    // many; room - 4 letters below make room exactly.
    ASSERT_TRUE(JsonBody::read("[\"" + std::string(room - 3, 'x') + "\"]", tooLong, error));
    EXPECT_THROW(l.client.request("r", tooLong, [&](const JsonBody&) { ++answered; }), std::invalid_argument);
    ASSERT_TRUE(JsonBody::read("[\"" + std::string(room - 4, 'x') + "\"]", exact, error));
    l.client.request("r", exact, [&](const JsonBody&) { ++answered; });
    // The limit is 30 s because a body of this size takes longer to send and to parse.
    ASSERT_TRUE(eventually([&] { return answered.load() == 1; }, 30)) << l.client.lastDropCause();
    ASSERT_EQ(l.peer.received().size(), 1u);
    EXPECT_EQ(l.peer.received()[0].id, 1u);
    // The peer got the whole body, and together with the 4 bytes of head that is kMaxBody.
    EXPECT_EQ(l.peer.received()[0].raw.size(), room);
    EXPECT_FALSE(l.states.has(State::Disconnected));
}

TEST(PomeloHostile, ExceptionsFromCallbacksAreCaughtAndLogged) {
    Linked l;
    // Registered before the recording handler, so the throw comes first and the later handler runs
    // only if the exception is caught for each handler by itself.
    l.client.onStateChanged([](State s) {
        if (s == State::Connected) throw std::runtime_error("state boom");
    });
    l.states.attach(l.client);  // later handlers still run
    l.client.initialise("127.0.0.1", l.peer.port(), [] { throw std::runtime_error("connected boom"); });
    // An int is not derived from std::exception, so catching that type would miss it. The log has
    // to say "not a standard exception", as there is no message to quote.
    l.client.connect([](const Json&) { throw 42; });
    ASSERT_TRUE(eventually([&] { return l.log->contains("handshake callback"); }));
    std::atomic<int> pushes{0};
    l.client.subscribe("onChat", [](const Json&) { throw std::runtime_error("push boom"); });
    l.client.subscribe("onChat", [&](const Json&) { ++pushes; });
    l.client.request("r", Json::object(), [](const Json&) { throw std::runtime_error("response boom"); });
    l.peer.push("onChat", {{"t", 1}});
    // The counting subscriber comes after the one that throws, so its call shows that the push
    // went on to the next handler.
    ASSERT_TRUE(eventually([&] { return pushes.load() == 1; }));
    std::atomic<bool> answered{false};
    // An answer to this second request shows that the connection and the thread reading it
    // outlived the exceptions before it.
    l.client.request("r", Json::object(), [&](const Json&) { answered = true; });
    ASSERT_TRUE(eventually([&] { return answered.load(); }));
    for (const char* f : {"state boom", "connected boom", "not a standard exception", "push boom", "response boom"})
        EXPECT_TRUE(l.log->contains(f)) << f;
    EXPECT_TRUE(l.states.has(State::Connected));
    EXPECT_FALSE(l.states.has(State::Disconnected));
}

// A listener whose accept queue is full: the kernel drops further connection attempts, so a
// client's attempt stays in progress until it gives up.
struct FullListener {
    // Both stay -1 until a socket is opened, and port stays 0 unless the whole set-up works; the
    // test asserts on the port before using it.
    int listener = -1, filler = -1;
    int port = 0;
    FullListener() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the kernel picks a free one; getsockname reads it back
        // below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // A backlog of 0 keeps the accept queue as short as the kernel allows, so one waiting
        // connection is enough to fill it.
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener, 0) != 0) return;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // This connection is made but not accepted, so it holds its place in the queue for as long
        // as the object lives.
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(filler, reinterpret_cast<sockaddr*>(&a), len) != 0) port = 0;
    }
    // After an early return filler is still -1; closing that just fails with EBADF.
    ~FullListener() {
        ::close(filler);
        ::close(listener);
    }
};

TEST(PomeloHostile, ADisconnectCancelsAConnectionAttemptInProgress) {
    FullListener full;
    ASSERT_NE(full.port, 0);
    PomeloClient client;
    // Twice the 1.5 s allowed below for the return, so a return in time can only come from the
    // cancel and not from the time-out.
    client.connectTimeoutMs = 3000;
    test::ClientStates states;
    states.attach(client);
    std::atomic<bool> connected{false}, returned{false};
    // initialise blocks until the attempt is over, so it needs a thread of its own if the test is
    // to call disconnect meanwhile.
    std::thread caller([&] {
        client.initialise("127.0.0.1", full.port, [&] { connected = true; });
        returned = true;
    });
    ASSERT_TRUE(eventually([&] { return states.has(State::Connecting); }));
    // Connecting may be raised a moment before the socket starts to connect; the pause lets the
    // attempt get under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.disconnect();
    // Expected, not asserted: the join below has to be reached, since destroying a joinable
    // std::thread ends the program.
    EXPECT_TRUE(eventually([&] { return returned.load(); }, 1.5)) << "the caller waited for the time-out";
    caller.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(connected.load());
    // The whole list is compared, after a pause for late events, so an Error or Connected coming
    // after the cancel would fail here.
    EXPECT_EQ(states.list(), (std::vector<State>{State::Connecting, State::Disconnected}));
    EXPECT_EQ(client.state(), State::Disconnected);
}

TEST(PomeloHostile, ADisconnectDuringOnConnectedIsRaisedAfterIt) {
    // What the session does: on-connected marks the connection up, a drop clears the mark. A
    // disconnect that comes while on-connected runs must not leave the mark set on a closed
    // connection.
    PomeloPeer peer;
    PomeloClient client;
    std::atomic<bool> up{false}, inside{false}, disconnecting{false}, reported{false};
    client.onStateChanged([&](State s) {
        // reported is set only if Disconnected finds the mark up. If it were raised while
        // on-connected still ran, exchange would find false, and the mark set afterwards would
        // stay.
        if (s == State::Disconnected && up.exchange(false)) reported = true;
    });
    std::thread caller([&] {
        client.initialise("127.0.0.1", peer.port(), [&] {
            inside = true;
            // Holds on-connected open until the test is about to disconnect. The 30 ms after it
            // let that call begin while up is still false, which is the overlap being tested.
            eventually([&] { return disconnecting.load(); }, 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            up = true;
        });
    });
    ASSERT_TRUE(eventually([&] { return inside.load(); }));
    // Set before the call and not after it: disconnect may have to wait for on-connected to end,
    // which itself waits up to 2 s for this flag.
    disconnecting = true;
    client.disconnect();
    caller.join();
    EXPECT_FALSE(up.load()) << "marked up on a closed connection";
    EXPECT_TRUE(reported.load());
}

}  // namespace
}  // namespace hm::pomelo
