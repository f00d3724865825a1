/*
 * Runs a PomeloClient over loopback against a PomeloPeer built in the same test, then compares
 * what the client reports with what the peer received. The usual path is initialise, which opens
 * the connection, then connect, which shakes hands, then requests, notifies and subscriptions.
 * Answers and pushes come back on a thread of the client, so the callbacks hand their results over
 * through atomics or under a mutex, and the tests poll for them with eventually. The later tests
 * put raw bytes on the wire to see which faults end the connection and which are just logged.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "network/pomelo/pomelo_client.h"
#include "support/client_states.h"
#include "support/pomelo_peer.h"

namespace hm::pomelo {
namespace {

using test::eventually;
using test::PomeloPeer;
using State = PomeloClient::State;
using Json = nlohmann::json;

using States = test::ClientStates;

TEST(PomeloClient, ConnectHandshakeRequestPushAndNotify) {
    PomeloPeer peer;
    // The answer carries the route and the body back, so the checks on the reply also prove what
    // the peer read from the request.
    peer.answer([](const std::string& route, const Json& body) {
        return Json{{"code", 200}, {"route", route}, {"echo", body}};
    });
    PomeloClient client;
    States states;
    states.attach(client);
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> connected{false};
    // Not atomic: it is written before the store to connected, and the test thread loads that flag
    // before it reads this.
    std::thread::id connectedOn;
    client.initialise("127.0.0.1", peer.port(), [&] {
        connectedOn = std::this_thread::get_id();
        connected = true;
    });
    EXPECT_TRUE(connected.load());  // the caller waited for on-connected
    EXPECT_NE(connectedOn, caller);
    EXPECT_EQ(states.list(), (std::vector<State>{State::Connecting, State::Connected}));
    // Connecting is raised on the thread that called initialise, while the on-connected callback
    // ran on another one.
    EXPECT_EQ(states.seen[0].second, caller);

    std::atomic<bool> shook{false};
    client.connect([&](const Json& user) {
        EXPECT_TRUE(user.is_object());
        shook = true;
    });
    ASSERT_TRUE(eventually([&] { return shook.load(); }));
    auto hs = peer.handshakes();
    // Asserted, not expected, because the next lines index hs[0].
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0]["sys"]["version"], "0.3.0");
    EXPECT_TRUE(hs[0]["user"].is_object());

    std::mutex m;
    // Stays null until the response callback fills it, and the wait below uses that as its "not
    // answered yet" mark.
    Json reply;
    client.request("gate.entry.enter", Json::object(), [&](const Json& r) {
        std::lock_guard lock(m);
        reply = r;
    });
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return !reply.is_null();
    }));
    // Read without the lock: the one request made so far has been answered, so no callback writes
    // reply again.
    EXPECT_EQ(reply["code"], 200);
    EXPECT_EQ(reply["route"], "gate.entry.enter");

    std::vector<std::string> pushes;
    client.subscribe("onChat", [&](const Json& b) {
        std::lock_guard lock(m);
        pushes.push_back("first " + b.value("text", ""));
    });
    client.subscribe("onChat", [&](const Json& b) {
        std::lock_guard lock(m);
        pushes.push_back("second " + b.value("text", ""));
    });
    peer.push("onChat", {{"text", "hi"}});
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return pushes.size() == 2;
    }));
    // Two subscriptions to one route are both kept, and a push calls them in the order they were
    // made.
    EXPECT_EQ(pushes, (std::vector<std::string>{"first hi", "second hi"}));

    client.notify("chat.send", {{"text", "yo"}});
    // The peer's list holds the request and the notify, so the notify is entry 1; the handshake is
    // not counted there.
    ASSERT_TRUE(eventually([&] { return peer.received().size() == 2; }));
    EXPECT_EQ(peer.received()[1].type, MessageType::Notify);
    EXPECT_EQ(peer.received()[1].route, "chat.send");
}

// The module's requests reach the server as the module wrote them, less whitespace: keys in its
// order and numbers as written, not re-written from a value.
TEST(PomeloClient, ATextBodyReachesTheServerAsItWasWritten) {
    PomeloPeer peer;
    PomeloClient client;
    client.initialise("127.0.0.1", peer.port(), [] {});
    std::atomic<bool> shook{false}, answered{false};
    client.connect([&](const Json&) { shook = true; });
    ASSERT_TRUE(eventually([&] { return shook.load(); }));
    JsonBody request, notify;
    std::string error;
    // Parsing to a number and dumping it again would give 1.5 and 1000.0, so 1.50 and 1e3 tell
    // kept text from re-written text.
    ASSERT_TRUE(JsonBody::read(R"({ "uid": "u1", "token": "t", "amount": 1.50, "at": 1e3 })", request, error));
    // Here "z" comes before "a", which a sorted nlohmann::json object would turn round, and the
    // escape would be dumped as the character itself. The spaces and the line break are what the
    // client may drop.
    ASSERT_TRUE(JsonBody::read("{\"z\":[ 2 ,1 ],\n \"a\":\"\\u00e9\"}", notify, error));
    client.request("connector.entry.login", request, [&](const Json& r) { answered = r["code"] == 200; });
    client.notify("chat.send", notify);
    // A notify has no response, so the answer to the request alone would not show that the notify
    // has arrived.
    ASSERT_TRUE(eventually([&] { return answered.load() && peer.received().size() == 2; }));
    auto got = peer.received();
    EXPECT_EQ(got[0].type, MessageType::Request);
    EXPECT_EQ(got[0].raw, R"({"uid":"u1","token":"t","amount":1.50,"at":1e3})");
    EXPECT_EQ(got[1].type, MessageType::Notify);
    EXPECT_EQ(got[1].raw, R"({"z":[2,1],"a":"\u00e9"})");
}

TEST(PomeloClient, BadHostAndRefusedConnection) {
    PomeloClient client;
    States states;
    states.attach(client);
    client.initialise("gate.example.com", 14011, [] {});
    // Checked without a wait: initialise returns after the failure, and the next line shows that
    // Error was raised on the calling thread.
    EXPECT_EQ(states.list(), (std::vector<State>{State::Connecting, State::Error}));
    EXPECT_EQ(states.seen[1].second, std::this_thread::get_id());
    // Sending without an open connection is a logic_error; a message that cannot be encoded gives
    // invalid_argument instead.
    EXPECT_THROW(client.request("r", Json::object(), [](const Json&) {}), std::logic_error);

    int port;
    {
        // The inner block ends this peer before the client tries its port, so the number is one
        // that was just in use but has no listener left.
        PomeloPeer gone;
        port = gone.port();
    }
    bool called = false;
    client.initialise("127.0.0.1", port, [&] { called = true; });
    EXPECT_FALSE(called);
    // The list still holds the states of the first attempt, so just the last entry is compared.
    EXPECT_EQ(states.list().back(), State::Error);
}

TEST(PomeloClient, IdsCountOnAcrossConnectionsAndTablesAreDropped) {
    PomeloPeer peer;
    std::atomic<bool> answer{true};
    // A null Json makes the peer leave the request unanswered. Clearing the flag later keeps a
    // request open on purpose.
    peer.answer([&](const std::string&, const Json&) { return answer ? Json{{"code", 200}} : Json(); });
    PomeloClient client;
    std::atomic<int> responses{0};
    // Each round opens a new connection with the same client. No handshake is made, and the
    // requests go out all the same.
    for (int round = 0; round < 2; ++round) {
        client.initialise("127.0.0.1", peer.port(), [] {});
        for (int i = 0; i < 2; ++i) client.request("r", Json::object(), [&](const Json&) { ++responses; });
        // The count runs over both rounds: 2 after the first, 4 after the second. Waiting here
        // keeps the next initialise from replacing a connection whose requests are still open.
        ASSERT_TRUE(eventually([&] { return responses.load() == 2 * (round + 1); }));
    }
    auto got = peer.received();
    ASSERT_EQ(got.size(), 4u);
    // Ids 1 and 2 belong to the first connection, 3 and 4 to the second: the count does not start
    // again at 1.
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(got[i].id, i + 1);

    // A request whose answer comes after a disconnect is not delivered.
    answer = false;
    client.request("slow", Json::object(), [&](const Json&) { ++responses; });
    ASSERT_TRUE(eventually([&] { return peer.received().size() == 5u; }));
    // Attached this late so that the list holds just what disconnect raises, not the states of the
    // two rounds.
    States states;
    states.attach(client);
    client.disconnect();
    EXPECT_EQ(states.list(), (std::vector<State>{State::Disconnected}));
    // A disconnect the client asks for is raised on the caller's own thread, and before disconnect
    // returns.
    EXPECT_EQ(states.seen[0].second, std::this_thread::get_id());
    client.disconnect();  // again: still raised
    EXPECT_EQ(states.list().size(), 2u);
}

// What a loop on a virtual clock asks before it gives the sockets real time: the handshake and
// each unanswered request are waited for; an answered one, a push subscription or a closed
// connection are not.
TEST(PomeloClient, AwaitsTheServerWhileAHandshakeOrARequestIsUnanswered) {
    PomeloPeer peer;
    std::atomic<bool> answer{true};
    peer.answer([&](const std::string&, const Json&) { return answer ? Json{{"code", 200}} : Json(); });
    PomeloClient client;
    EXPECT_FALSE(client.awaitingServer());
    client.initialise("127.0.0.1", peer.port(), [] {});
    EXPECT_FALSE(client.awaitingServer());  // connected, nothing asked yet
    std::atomic<bool> shook{false};
    client.connect([&](const Json&) { shook = true; });
    // The reply may already be in when this line runs, so a finished handshake is accepted as well
    // as a pending one.
    EXPECT_TRUE(client.awaitingServer() || shook);
    ASSERT_TRUE(eventually([&] { return shook && !client.awaitingServer(); }));
    client.subscribe("onPush", [](const Json&) {});
    EXPECT_FALSE(client.awaitingServer());

    // Between two steps of an exchange (a response whose callback asks for the next one) the
    // wait goes on: the callback is under way.
    std::atomic<int> responses{0};
    // The callback below holds itself open until release is set. That gives the test a moment in
    // which the response has arrived but its callback has not returned.
    std::atomic<bool> inCallback{false}, release{false};
    client.request("fast", Json::object(), [&](const Json&) {
        inCallback = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++responses;
    });
    ASSERT_TRUE(eventually([&] { return inCallback.load(); }));
    EXPECT_TRUE(client.awaitingServer());
    release = true;
    // Both conditions are needed: responses goes up inside the callback, a little before it
    // returns, and awaitingServer may still be true in between.
    ASSERT_TRUE(eventually([&] { return responses == 1 && !client.awaitingServer(); }));
    answer = false;
    client.request("slow", Json::object(), [&](const Json&) { ++responses; });
    EXPECT_TRUE(client.awaitingServer());
    // Two messages, "fast" and "slow". Once the second is with the peer, what the client still
    // waits for can only be its answer.
    ASSERT_TRUE(eventually([&] { return peer.received().size() == 2u; }));
    EXPECT_TRUE(client.awaitingServer());  // still unanswered
    client.disconnect();
    // Holds at once, without eventually: disconnect gives up the open request before it returns.
    EXPECT_FALSE(client.awaitingServer());
}

TEST(PomeloClient, KickAndServerSilenceDisconnectOnAClientThread) {
    PomeloPeer peer;
    // An interval of 1 s, which makes the silence limit in the second half of the test 2 s.
    peer.handshake = {{"code", 200}, {"sys", {{"heartbeat", 1}}}};
    PomeloClient client;
    States states;
    states.attach(client);
    client.initialise("127.0.0.1", peer.port(), [] {});
    std::atomic<bool> shook{false};
    client.connect([&](const Json&) { shook = true; });
    ASSERT_TRUE(eventually([&] { return shook.load(); }));
    peer.kick();
    ASSERT_TRUE(eventually([&] { return states.has(State::Disconnected); }));
    // Unlike a disconnect the caller asks for, a kick is noticed while reading, so the state is
    // raised on another thread than the test's.
    EXPECT_NE(states.seen.back().second, std::this_thread::get_id());

    // Heartbeats unanswered: after twice the interval the client gives up.
    peer.silent = true;
    client.initialise("127.0.0.1", peer.port(), [] {});
    client.connect([](const Json&) {});
    // The list already holds the Disconnected of the kick, so has() would be true at once. The
    // wait asks for an entry added after this count, and for the last one to be Disconnected. It
    // may take up to 6 s, against a silence limit of 2 s.
    auto before = states.list().size();
    ASSERT_TRUE(eventually([&] { return states.list().size() > before && states.list().back() == State::Disconnected; }, 6));
}

TEST(PomeloClient, RefusedHandshakeCallsNothing) {
    PomeloPeer peer;
    peer.handshake = {{"code", 501}};
    PomeloClient client;
    client.initialise("127.0.0.1", peer.port(), [] {});
    std::atomic<bool> shook{false};
    client.connect([&](const Json&) { shook = true; });
    // Nothing signals that a callback will not come, so this is a fixed pause and not a wait with
    // eventually.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(shook.load());
}

TEST(PomeloClient, RoutesCompressedByTheHandshakesDictionary) {
    PomeloPeer peer;
    // Gives the route the code 7 and switches the dictionary on. Both come with the handshake
    // reply, which is why the request waits for shook.
    peer.handshake = {{"code", 200}, {"sys", {{"dict", {{"connector.entry.enter", 7}}}, {"useDict", true}}}};
    PomeloClient client;
    client.initialise("127.0.0.1", peer.port(), [] {});
    std::atomic<bool> shook{false};
    client.connect([&](const Json&) { shook = true; });
    ASSERT_TRUE(eventually([&] { return shook.load(); }));
    std::atomic<bool> got{false};
    client.request("connector.entry.enter", Json::object(), [&](const Json&) { got = true; });
    ASSERT_TRUE(eventually([&] { return got.load(); }));
    EXPECT_EQ(peer.received().back().route, "connector.entry.enter");
}

}  // namespace
}  // namespace hm::pomelo

#include "platform/system/log.h"

namespace hm::pomelo {
namespace {

TEST(PomeloClient, BytesTheProtocolDoesNotAllowEndTheConnection) {
    // Wraps message bytes in a Data package whose length is right, so the package layer lets them
    // through and the fault is met in the message inside.
    auto data = [](std::string body) { return encodePackage(PackageType::Data, body); };
    struct Case {
        const char* what;
        // The first byte of a message is its type shifted left by one: \x04 starts a response,
        // \x06 a push. In \x04\x80 the high bit of the id byte announces another byte that is not
        // there; \x06\x09 announces a route of 9 bytes where 2 follow.
        Bytes bytes;
        const char* logged;
    } cases[] = {
        {"unknown package type", Bytes{9, 0, 0, 0}, "unknown package type 9"},
        {"too long", Bytes{4, 0x7f, 0xff, 0xff}, "more than the 65536 allowed"},
        {"truncated id", data(std::string("\x04\x80", 2)), "ends inside its id"},
        {"route longer than the body", data(std::string("\x06\x09" "ab", 4)), "ends inside its route"},
        {"not JSON", data(std::string("\x06\x02" "onx{", 5)), "not JSON"},
        // Copying or writing so deep a value would overflow the stack of whoever holds it.
        {"nested too deep", data(std::string("\x06\x02" "on", 4) + std::string(30000, '[') + std::string(30000, ']')),
         "a message body that is nested deeper than 1024 levels"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLogCapture log;
        PomeloPeer peer;
        PomeloClient client;
        // The "too long" case is a bare head announcing 0x7fffff = 8388607 bytes, so it is refused
        // before a body arrives. The nested case, 4 + 30000 + 30000 = 60004 bytes, stays below the
        // limit and is refused for its depth.
        client.maxPackageBytes = 65536;
        States states;
        states.attach(client);
        client.initialise("127.0.0.1", peer.port(), [] {});
        std::atomic<bool> shook{false};
        client.connect([&](const Json&) { shook = true; });
        ASSERT_TRUE(eventually([&] { return shook.load(); }));
        // Sent after the handshake is complete, so the drop can be put down to these bytes.
        peer.sendRaw(c.bytes);
        ASSERT_TRUE(eventually([&] { return states.has(State::Disconnected); }));
        EXPECT_TRUE(log->contains(c.logged)) << (log->lines().empty() ? "" : log->lines().back().text);
    }
    // A push whose text a server cut inside a character (a lone surrogate escape, as
    // JSON.stringify writes it) is read with U+FFFD there; the connection stays.
    {
        ScopedLogCapture log;
        PomeloPeer peer;
        PomeloClient client;
        States states;
        states.attach(client);
        client.initialise("127.0.0.1", peer.port(), [] {});
        std::atomic<bool> shook{false};
        client.connect([&](const Json&) { shook = true; });
        ASSERT_TRUE(eventually([&] { return shook.load(); }));
        std::mutex m;
        std::vector<Json> got;
        client.subscribe("onName", [&](const Json& b) {
            std::lock_guard lock(m);
            got.push_back(b);
        });
        Bytes cut = encodeMessage({MessageType::Push, 0, "onName", R"({"name":"\u51cc\ud83d","n":1})"});
        peer.sendRaw(encodePackage(PackageType::Data, std::string(cut.begin(), cut.end())));
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(m);
            // Also ends on a disconnect, so a failure shows up at once with its cause on the next
            // check instead of as a time-out.
            return !got.empty() || states.has(State::Disconnected);
        }));
        EXPECT_FALSE(states.has(State::Disconnected)) << client.lastDropCause();
        std::lock_guard lock(m);
        ASSERT_EQ(got.size(), 1u);
        // EF BF BD is U+FFFD in UTF-8. The character before it and the field after it come through
        // unchanged.
        EXPECT_EQ(got[0], Json({{"name", "凌\xEF\xBF\xBD"}, {"n", 1}}));
    }
    // A response to an unknown id is logged and left out; the connection stays.
    ScopedLogCapture log;
    PomeloPeer peer;
    PomeloClient client;
    States states;
    states.attach(client);
    client.initialise("127.0.0.1", peer.port(), [] {});
    std::atomic<bool> shook{false};
    client.connect([&](const Json&) { shook = true; });
    ASSERT_TRUE(eventually([&] { return shook.load(); }));
    Bytes stray = encodeMessage({MessageType::Response, 77, "", "{}"});
    peer.sendRaw(encodePackage(PackageType::Data, std::string(stray.begin(), stray.end())));
    // The log line proves that the client has read the stray response; without this wait the state
    // check below could pass too early.
    ASSERT_TRUE(eventually([&] { return log->contains("unknown request id 77"); }));
    EXPECT_FALSE(states.has(State::Disconnected));
}

}  // namespace
}  // namespace hm::pomelo

#include "network/pomelo/protobuf.h"

namespace hm::pomelo {
namespace {

// Two connections with one client. The first handshake reply brings the dictionary, the protos and
// their versions; the second brings none of them, so the second round works only if the client
// kept what it had.
TEST(PomeloClient, ProtosAndTheDictionaryKeptWithTheirVersionsAndTheUserData) {
    // Protos in the parsed form a server sends: the client encodes "chat.send", the server
    // encodes "onChat" and the response of "chat.send".
    Json protos = {
        {"client", {{"chat.send", {{"text", {{"option", "required"}, {"type", "string"}, {"tag", 1}}},
                                   {"to", {{"option", "repeated"}, {"type", "sInt32"}, {"tag", 2}}}}}}},
        {"server", {{"onChat", {{"text", {{"option", "optional"}, {"type", "string"}, {"tag", 1}}},
                                {"n", {{"option", "optional"}, {"type", "sInt64"}, {"tag", 2}}}}},
                    {"chat.send", {{"code", {{"option", "required"}, {"type", "uInt32"}, {"tag", 1}}}}}}},
        {"version", "p1"}};
    Json first = {{"code", 200},
                  {"sys", {{"useDict", true}, {"dict", {{"onChat", 3}}}, {"dictVersion", "d1"}, {"useProto", true},
                           {"protos", protos}}}};
    // The test's own protos for the server's half: it encodes the pushes and responses by hand and
    // decodes what the client sent, because the peer is told not to answer.
    auto serverSet = ProtoSet::parse(protos["server"]);
    auto clientSet = ProtoSet::parse(protos["client"]);
    RouteDictionary dict;
    // The same code as in the handshake's dict. Encoding looks the route up in codes, decoding in
    // routes, so both maps must agree.
    dict.codes["onChat"] = 3;
    dict.routes[3] = "onChat";
    // Three layers from the inside out: the protobuf body, the message with its route as code 3,
    // and the Data package round it.
    auto push = [&](const Json& body) {
        Bytes m = encodeMessage({MessageType::Push, 0, "onChat", serverSet->encode(*serverSet->find("onChat"), body)}, &dict);
        return encodePackage(PackageType::Data, std::string(m.begin(), m.end()));
    };

    ScopedLogCapture log;
    PomeloPeer peer;
    peer.handshake = first;
    peer.answer([&](const std::string&, const Json&) { return Json(); });  // answered by hand below
    PomeloClient client;
    Bytes answered;  // the last response to "chat.send", for the duplicate below
    // The user data must be a JSON object; an array is refused by the setter, before a connection
    // is made.
    EXPECT_THROW(client.setHandshakeUser(Json::array()), std::invalid_argument);
    // Set once, before the first connection. Both rounds check that it was sent, so it has to
    // outlive a reconnect.
    client.setHandshakeUser({{"token", "t1"}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        client.initialise("127.0.0.1", peer.port(), [] {});
        std::atomic<bool> shook{false};
        client.connect([&](const Json&) { shook = true; });
        ASSERT_TRUE(eventually([&] { return shook.load(); }));
        Json sys = peer.handshakes().back()["sys"];
        EXPECT_EQ(peer.handshakes().back()["user"], Json({{"token", "t1"}}));
        if (round == 0) {
            // A client that holds nothing yet names no versions.
            EXPECT_FALSE(sys.contains("dictVersion") || sys.contains("protoVersion")) << sys;
            // The next handshake names the versions; a server that has not changed sends neither.
            peer.setHandshake({{"code", 200}, {"sys", {{"useDict", true}, {"useProto", true}}}});
        } else {
            EXPECT_EQ(sys["dictVersion"], "d1");
            // This version was given inside the protos object, under "version", while the one of
            // the dictionary stood beside it in sys.
            EXPECT_EQ(sys["protoVersion"], "p1");
            EXPECT_TRUE(log->contains("keeps the route dictionary and the protos it holds"));
        }
        std::mutex m;
        std::vector<Json> got;
        // Subscribed anew in each round, since the handler refers to locals of the round. It
        // relies on initialise having dropped the earlier subscription, whose locals are gone.
        client.subscribe("onChat", [&](const Json& b) {
            std::lock_guard lock(m);
            got.push_back(b);
        });
        Json reply;
        client.request("chat.send", {{"text", "hé"}, {"to", {-1, 7}}}, [&](const Json& r) {
            std::lock_guard lock(m);
            reply = r;
        });
        // The peer lives through both rounds and keeps its list, so the count is 1 in the first
        // and 2 in the second.
        ASSERT_TRUE(eventually([&] { return peer.received().size() == std::size_t(round + 1); }));
        auto sent = peer.received().back();
        Json decoded;
        std::string error;
        // The raw body is protobuf, not JSON. It is read with the client's proto, since the client
        // wrote it.
        ASSERT_TRUE(clientSet->decode(*clientSet->find("chat.send"), sent.raw, decoded, error)) << error;
        EXPECT_EQ(decoded, Json({{"text", "hé"}, {"to", {-1, 7}}}));
        // A response carries the id but no route. The client has to find "chat.send" from the id
        // to know which proto reads the body.
        Bytes response = encodeMessage({MessageType::Response, sent.id, "", serverSet->encode(*serverSet->find("chat.send"), {{"code", 200}})});
        peer.sendRaw(encodePackage(PackageType::Data, std::string(response.begin(), response.end())));
        answered = response;
        // -5000000000 does not fit in 32 bits, so it comes back right only if the field is handled
        // as 64-bit.
        peer.sendRaw(push({{"text", "x"}, {"n", -5000000000ll}}));
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(m);
            return got.size() == 1 && !reply.is_null();
        }));
        EXPECT_EQ(got[0], Json({{"text", "x"}, {"n", -5000000000ll}}));
        EXPECT_EQ(reply, Json({{"code", 200}}));
        // What the client proto cannot carry is the caller's error.
        EXPECT_THROW(client.request("chat.send", {{"to", {1}}}, [](const Json&) {}), std::invalid_argument);
    }
    // Attached after the loop, so a Disconnected seen from here on belongs to the bytes sent
    // below.
    test::ClientStates states;
    states.attach(client);
    // The same response again, and one no request asked for: without a request there is no route
    // to read the protobuf body by, so each is logged and left out, and the connection stays.
    peer.sendRaw(encodePackage(PackageType::Data, std::string(answered.begin(), answered.end())));
    Bytes stray = encodeMessage({MessageType::Response, 999, "", serverSet->encode(*serverSet->find("chat.send"), {{"code", 7}})});
    peer.sendRaw(encodePackage(PackageType::Data, std::string(stray.begin(), stray.end())));
    ASSERT_TRUE(eventually([&] { return log->contains("unknown request id 999"); }));
    // The duplicate went out first on the same connection, so once id 999 is logged it has been
    // dealt with too and needs no wait of its own.
    EXPECT_TRUE(log->contains("unknown request id " + std::to_string(peer.received().back().id)));
    EXPECT_FALSE(states.has(State::Disconnected)) << client.lastDropCause();
    // Bytes the server's proto cannot read end the connection, naming the route.
    peer.sendRaw(encodePackage(PackageType::Data, std::string("\x07\x00\x03\x0a\x09x", 6)));
    // The bytes sent above are a push with the compressed route 3, then 0x0a, field 1 as a
    // length-delimited value, with a length of 9 but one byte of text.
    ASSERT_TRUE(eventually([&] { return states.has(State::Disconnected); }));
    EXPECT_NE(client.lastDropCause().find("a body on onChat that its proto cannot read"), std::string::npos)
        << client.lastDropCause();
}

}  // namespace
}  // namespace hm::pomelo
