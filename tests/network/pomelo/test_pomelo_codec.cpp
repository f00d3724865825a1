/*
 * Pins down the Pomelo wire format without a socket, by comparing encoder output with hex and
 * feeding the decoders both good and broken input. The format has layers: a package is a type
 * byte, a three-byte length and a body, and the body of a Data package holds a message with its
 * flag, id, route and content. Handshake and kick bodies are JSON and have their own parsers. A
 * caller's mistake makes the encoders throw, while bad bytes from the wire come back as an error
 * text from the reader or decoder.
 */
#include <gtest/gtest.h>

#include "network/pomelo/codec.h"

namespace hm::pomelo {
namespace {

// Writes two digits per byte, high half first, so a byte below 16 keeps its zero: 0x0a gives d[0]
// and d[10], "0a". Without it the expected strings would not line up.
std::string hex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (auto c : b) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// Bridges encodeMessage, which returns Bytes, and decodeMessage, which takes a string. Copying by
// iterators keeps zero bytes.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(PomeloPackages, TypeLengthBody) {
    EXPECT_EQ(hex(encodePackage(PackageType::HandshakeAck)), "02000000");
    EXPECT_EQ(hex(encodePackage(PackageType::Heartbeat)), "03000000");
    EXPECT_EQ(hex(encodePackage(PackageType::Data, "ab")), "040000026162");
    // 70000 needs more than 16 bits, so all three length bytes are in use. The total is 4 bytes of
    // head and 70000 of body.
    Bytes big = encodePackage(PackageType::Data, std::string(70000, 'x'));
    EXPECT_EQ(big.size(), 70004u);
    EXPECT_EQ(hex(Bytes(big.begin(), big.begin() + 4)), "04011170");  // 70000 = 0x011170
    EXPECT_THROW(encodePackage(PackageType::Data, std::string(kMaxBody + 1, 'x')), std::length_error);
}

TEST(PomeloPackages, ReaderJoinsAndSplitsReads) {
    Bytes stream;
    for (auto& p : {encodePackage(PackageType::Handshake, "{\"code\":200}"), encodePackage(PackageType::Heartbeat),
                    encodePackage(PackageType::Data, "hello"), encodePackage(PackageType::Kick, "{}")})
        stream.insert(stream.end(), p.begin(), p.end());
    // All at once.
    PackageReader all;
    all.feed(stream.data(), stream.size());
    std::vector<PackageType> types;
    while (auto p = all.next()) types.push_back(p->type);
    EXPECT_EQ(types, (std::vector<PackageType>{PackageType::Handshake, PackageType::Heartbeat, PackageType::Data,
                                                PackageType::Kick}));
    // One byte at a time.
    PackageReader bytewise;
    std::vector<std::string> bodies;
    for (auto b : stream) {
        // Drained after each byte: next gives nothing until a package is complete, so every split
        // inside a head or a body is tried.
        bytewise.feed(&b, 1);
        while (auto p = bytewise.next()) bodies.push_back(p->body);
    }
    // The heartbeat's empty body is still a package of its own and takes its place in the order.
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"code\":200}", "", "hello", "{}"}));
    EXPECT_EQ(bytewise.buffered(), 0u);
}

TEST(PomeloPackages, UnknownTypeStopsTheStream) {
    PackageReader r;
    std::uint8_t bad[] = {9, 0, 0, 0};
    r.feed(bad, 4);
    EXPECT_FALSE(r.next());
    // next also returns nothing when it just needs more bytes; the error text is what tells a
    // broken stream from an unfinished one.
    EXPECT_NE(r.error().find("unknown package type 9"), std::string::npos);
}

TEST(PomeloMessages, RequestsNotifiesResponsesPushes) {
    // A request: flag 0, id 1, route length and text, body.
    EXPECT_EQ(hex(encodeMessage({MessageType::Request, 1, "gate.entry.enter", "{}"})),
              "0001" "10" + hex(Bytes{'g', 'a', 't', 'e', '.', 'e', 'n', 't', 'r', 'y', '.', 'e', 'n', 't', 'e', 'r'}) + "7b7d");
    // Ids are little-endian base-128.
    EXPECT_EQ(hex(encodeMessage({MessageType::Request, 300, "r", ""})), "00ac020172");
    // In the check above, 300 = 2 * 128 + 44, so the low seven bits go first as 0x2c with the high
    // bit set, ac, and then 02. A notify carries no id: after its flag 02 come the route length
    // 01, "r" and "x".
    EXPECT_EQ(hex(encodeMessage({MessageType::Notify, 0, "r", "x"})), "02017278");
    // A compressed route: flag bit 0 and the 2-byte code.
    RouteDictionary dict;
    dict.codes["connector.entry.enter"] = 0x0102;
    dict.routes[0x0102] = "connector.entry.enter";
    // Flag 01 is a request with bit 0 set, 05 the id, 0102 the code with its high byte first, and
    // 7b7d the body "{}".
    EXPECT_EQ(hex(encodeMessage({MessageType::Request, 5, "connector.entry.enter", "{}"}, &dict)), "010501027b7d");

    struct Case {
        Message m;
    } cases[] = {{{MessageType::Request, 7, "gate.entry.enter", "{\"a\":1}"}},
                 {{MessageType::Response, kMaxRequestId, "", "{\"code\":200}"}},
                 {{MessageType::Push, 0, "onChat", "{}"}},
                 {{MessageType::Notify, 0, "connector.entry.enter", ""}}};
    for (auto& c : cases) {
        // Each message makes the round trip with and without the dictionary. A route missing from
        // it, such as "onChat", is written as text, so the name must come back in both runs.
        const RouteDictionary* both[] = {nullptr, &dict};
        for (const RouteDictionary* d : both) {
            auto bytes = encodeMessage(c.m, d);
            Decoded back = decodeMessage(str(bytes), d);
            ASSERT_TRUE(back.message) << back.error;
            EXPECT_EQ(back.message->type, c.m.type);
            EXPECT_EQ(back.message->id, c.m.id);
            EXPECT_EQ(back.message->route, c.m.route);
            EXPECT_EQ(back.message->body, c.m.body);
        }
    }
    // Id 0 is refused for a request. A route's length is a single byte, so 256 is the first length
    // that does not fit.
    EXPECT_THROW(encodeMessage({MessageType::Request, 0, "r", ""}), std::invalid_argument);
    EXPECT_THROW(encodeMessage({MessageType::Request, 1, std::string(256, 'r'), ""}), std::invalid_argument);
}

TEST(PomeloMessages, BadBytesGiveAnErrorText) {
    RouteDictionary dict;
    dict.routes[1] = "a";
    struct Case {
        // The lengths are given because several strings hold zero bytes, and "\x09" "ab" is split
        // because a hex escape would take in the a and b. As the flag is the type shifted left by
        // one, \x0e is type 7. The id \xff\xff\xff\xff\x0f is 4294967295, five bytes long but
        // above the allowed range.
        std::string bytes;
        const char* fragment;
    } cases[] = {
        {"", "empty message"},
        {std::string("\x0e", 1), "unknown message type 7"},
        {std::string("\x10", 1), "unknown bits"},
        {std::string("\x04\x80", 2), "ends inside its id"},
        {std::string("\x04\xff\xff\xff\xff\xff\x01", 7), "longer than five bytes"},
        {std::string("\x04\x00", 2), "id out of range: 0"},
        {std::string("\x04\xff\xff\xff\xff\x0f", 6), "id out of range"},
        {std::string("\x06", 1), "ends before its route"},
        {std::string("\x06\x09" "ab", 4), "ends inside its route"},
        {std::string("\x00\x05", 2), "ends before its route"},
        {std::string("\x07\x00\x02", 3), "unknown route code 2"},
        {std::string("\x07\x00", 2), "ends inside its route code"},
        {std::string("\x05\x01", 2), "a response with a compressed route"},
    };
    for (auto& c : cases) {
        Decoded d = decodeMessage(c.bytes, &dict);
        EXPECT_FALSE(d.message) << hex(Bytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_NE(d.error.find(c.fragment), std::string::npos) << d.error;
    }
    EXPECT_NE(decodeMessage(std::string("\x07\x00\x01", 3), nullptr).error.find("without a dictionary"), std::string::npos);
}

TEST(PomeloHandshake, RequestAndReplies) {
    auto req = nlohmann::json::parse(handshakeRequest("cpp"));
    EXPECT_EQ(req["sys"]["version"], "0.3.0");
    EXPECT_EQ(req["sys"]["type"], "cpp");
    EXPECT_TRUE(req["user"].is_object() && req["user"].empty());

    auto ok = parseHandshake(R"({"code":200,"sys":{"heartbeat":3,"dict":{"gate.entry.enter":1,"onChat":2,"bad":-1},"useDict":true},"user":{"x":1}})");
    EXPECT_EQ(ok.code, 200);
    // Given in seconds, kept in milliseconds.
    EXPECT_EQ(ok.heartbeatMs, 3000);
    EXPECT_EQ(ok.dictionary.codes.at("onChat"), 2);
    EXPECT_EQ(ok.dictionary.routes.at(1), "gate.entry.enter");
    // A code that cannot be used drops its own entry; the rest of the dictionary stays.
    EXPECT_EQ(ok.dictionary.codes.count("bad"), 0u);
    EXPECT_EQ(ok.user["x"], 1);

    auto noBeat = parseHandshake(R"({"code":200,"sys":{}})");
    EXPECT_EQ(noBeat.heartbeatMs, 0);
    EXPECT_TRUE(noBeat.user.is_object());
    // A refusal is a well-formed reply: the code is passed on and the caller decides what to do.
    EXPECT_EQ(parseHandshake(R"({"code":501})").code, 501);
    EXPECT_FALSE(parseHandshake("not json").error.empty());
    // User data or protos nested deep enough to overflow the stack when they are kept.
    const std::string deep = std::string(300000, '[') + std::string(300000, ']');
    for (const std::string& reply : {R"({"code":200,"user":{"x":)" + deep + "}}", R"({"code":200,"sys":{"protos":{"p":)" + deep + "}}}"})
        EXPECT_EQ(parseHandshake(reply).error, "the handshake reply is nested deeper than 1024 levels");
    EXPECT_FALSE(parseHandshake(R"({"sys":{}})").error.empty());
    EXPECT_EQ(parseKick(R"({"reason":"kicked by the server"})"), "kicked by the server");
    // A kick body that is not an object gives an empty reason, not an error.
    EXPECT_EQ(parseKick("[]"), "");
}

TEST(PomeloHandshake, HeartbeatIntervalsInMillisecondsWithBounds) {
    struct Case {
        const char* sys;
        std::int64_t ms;
        // Tells apart the two meanings of 0 ms: no heartbeat wanted, or an interval refused with
        // an error. The largest one accepted is 86400 s, a day, or 86400000 ms. At the small end
        // 0.0001 s is 0.1 ms and becomes 1, because 0 would switch heartbeats off. A string counts
        // as no heartbeat.
        bool refused;
    } cases[] = {
        {R"({"heartbeat":0.5})", 500, false},       {R"({"heartbeat":0.0001})", 1, false},
        {R"({"heartbeat":86400})", 86400000, false}, {R"({"heartbeat":0})", 0, false},
        {R"({})", 0, false},                         {R"({"heartbeat":"3"})", 0, false},
        {R"({"heartbeat":-0.5})", 0, true},          {R"({"heartbeat":86400.5})", 0, true},
        {R"({"heartbeat":3e9})", 0, true},           {R"({"heartbeat":1.5e9})", 0, true},
        {R"({"heartbeat":1e308})", 0, true},         {R"({"heartbeat":18446744073709551615})", 0, true},
    };
    for (auto& c : cases) {
        auto r = parseHandshake(std::string(R"({"code":200,"sys":)") + c.sys + "}");
        EXPECT_EQ(r.heartbeatMs, c.ms) << c.sys;
        EXPECT_EQ(!r.error.empty(), c.refused) << c.sys << ": " << r.error;
        if (c.refused) {
            EXPECT_NE(r.error.find("heartbeat interval"), std::string::npos);
        }
    }
    auto req = nlohmann::json::parse(handshakeRequest("cpp", {{"token", "t"}}, {{"dictVersion", "v1"}}));
    EXPECT_EQ(req["user"]["token"], "t");
    EXPECT_EQ(req["sys"]["dictVersion"], "v1");
    // The caller's sys entries are added to the fixed ones and do not replace them.
    EXPECT_EQ(req["sys"]["version"], "0.3.0");
}

}  // namespace
}  // namespace hm::pomelo
