// Message bodies as JSON text: what the fast reader passes on must be the text it was given
// without its whitespace, read by nlohmann-json as the same value; values written into a package
// exactly as dump() writes them; and the session codec's packages as before.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "network/pomelo/json_body.h"
#include "network/pomelo/json_text.h"
#include "network/pomelo/protobuf.h"
#include "network/pomelo/session_codec.h"

namespace hm::pomelo {
namespace {

using Json = nlohmann::json;

std::string nested(std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST(PomeloJsonText, PassesOnTheTextAsNlohmannReadsIt) {
    std::vector<std::string> texts = {
        // keys in a server's order, repeated keys, keys that share a prefix, NUL and non-ASCII
        R"({"code":200,"msg":"ok","data":{"uid":1023456,"name":"凌霜","vip":true,"ts":1766500000123}})",
        R"({"b":1,"a":2,"b":3,"a":{"z":null,"y":[]},"c":{}})",
        R"({"ab":1,"a":2,"abcdefgh":3,"abcdefghi":4,"abcdefgg":5,"a\u0000":6,"é":7,"z":8,"":9,"Z":10})",
        R"({"k9":9,"k8":8,"k7":7,"k6":6,"k5":5,"k4":4,"k3":3,"k2":2,"k1":1,"k0":0,"k19":19,"k18":18,)"
        R"("k17":17,"k16":16,"k15":15,"k14":14,"k13":13,"k12":12,"k11":11,"k10":10,"k5":55,"k0":"last"})",
        // strings: escapes as the server wrote them
        R"(["\u00e9\/\b\f\n\r\t\"\\","\u0001\u001f\u007f","\ud83d\ude00 😀","a\u0000b","plain text that is long enough"])",
        // numbers
        R"([0,-0,1.0,1E5,0.1,-2.5e-3,1e21,1e-400,-1e-400,18446744073709551615,-9223372036854775808,1.7976931348623157e308])",
        R"([18446744073709551616,-9223372036854775809,123456789012345678901234567890])",  // read by nlohmann-json
        // whitespace, empty containers, scalars at the top
        " \n\t{ \"a\" : [ 1 , { } , [ ] ] }\r\n ", "[]", "{}", "\"x\"", "true", "null", "42",
        nested(1024),
    };
    // What the server sent, less the whitespace between tokens (inside strings it stays).
    std::string out, error;
    ASSERT_TRUE(normaliseJson(" {\"b\" : [ 1 , \" a b \" ] ,\n \"a\":1.50E2 } ", out, nullptr, error));
    EXPECT_EQ(out, R"({"b":[1," a b "],"a":1.50E2})");
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        std::string out = "kept:", error;
        Json value(Json::value_t::discarded);
        ASSERT_TRUE(normaliseJson(text, out, &value, error)) << error;
        ASSERT_EQ(out.rfind("kept:", 0), 0u);
        EXPECT_EQ(Json::parse(out.substr(5)), Json::parse(text));
        if (!value.is_discarded()) {
            EXPECT_EQ(value, Json::parse(text));
        }
    }
}

TEST(PomeloJsonText, RefusesWhatIsNotJsonOrTooDeepAsBefore) {
    struct Case {
        std::string text, error;
    } cases[] = {
        {"", "not JSON"},
        {"{", "not JSON"},
        {"[1,]", "not JSON"},
        {"tru", "not JSON"},
        {"{\"a\" 1}", "not JSON"},
        {"\"\\ud800\\\"", "not JSON"},  // a lone surrogate does not mend what else is broken
        {"\"\\ud800\\x\"", "not JSON"},
        {"1e400", "not JSON"},
        {"\"\x01\"", "not JSON"},       // a control character as it is
        {"\"\xff\"", "not JSON"},       // not UTF-8
        {"\"\xc3\"", "not JSON"},       // cut inside a character
        {"[1] [2]", "not JSON"},
        {nested(1025), "nested deeper than 1024 levels"},
        {nested(1025, "18446744073709551616"), "nested deeper than 1024 levels"},  // past the fast reader too
        {nested(300000), "nested deeper than 1024 levels"},                        // would overflow the stack
        {"[" + nested(2000, "\"]\"") , "nested deeper than 1024 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string out = "kept", error;
        EXPECT_FALSE(normaliseJson(c.text, out, nullptr, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out, "kept");
        if (c.error == "not JSON") {
            EXPECT_TRUE(Json::parse(c.text, nullptr, false).is_discarded());
        }
    }
}

// A string cut inside a character, as JSON.stringify writes it (the half it kept as an escape of
// a lone surrogate), reads with U+FFFD in that place, and the text goes on with "\ufffd" there.
TEST(PomeloJsonText, ALoneSurrogateReadsAsTheReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
    struct Case {
        std::string text, out;
        Json value;
    } cases[] = {
        {R"("a\ud800b")", R"("a\ufffdb")", "a" + r + "b"},
        {R"("\udc00")", R"("\ufffd")", r},
        {R"("\uDBFF\u0041")", R"("\ufffd\u0041")", r + "A"},
        // a pair stays; the lone half beside it does not take the pair apart
        {R"(["\ud83d\ude00\ud83d", "\ud800\ud800\udc00"])", R"(["\ud83d\ude00\ufffd","\ufffd\ud800\udc00"])",
         Json::array({"\xF0\x9F\x98\x80" + r, r + "\xF0\x90\x80\x80"})},
        // in keys, beside other escapes, and where a backslash is itself escaped
        {R"({"\ud800": "\\ud800\"\ud800"})", R"({"\ufffd":"\\ud800\"\ufffd"})", Json{{r, "\\ud800\"" + r}}},
        // with an integer the fast reader does not take
        {R"([18446744073709551616,"\ud800"])", "[1.8446744073709552e+19,\"" + r + "\"]",
         Json::array({18446744073709551616.0, r})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out, error;
        Json value(Json::value_t::discarded);
        ASSERT_TRUE(normaliseJson(c.text, out, &value, error)) << error;
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(Json::parse(out), c.value);
        JsonBody body;
        ASSERT_TRUE(JsonBody::read(c.text, body, error));
        EXPECT_EQ(body.value(), c.value);
    }
}

TEST(PomeloJsonText, WritesValuesAsDumpDoes) {
    Json values[] = {
        Json::parse(R"({"b":[1,-2,3.5,1e300,null,true,false,"x"],"a":{"é\n":"\u0000\u001f\"\\/"},"":{}})"),
        Json::object(),
        Json::array(),
        Json(0.1),
        Json(100.0),
        Json(-0.0),
        Json(std::nan("")),
        Json(INFINITY),
        Json(std::uint64_t(18446744073709551615u)),
        Json(std::int64_t(-9223372036854775807 - 1)),
        Json("a string that is long enough for the eight-byte steps, with one \t in it"),
        Json::binary({1, 2, 3}),
        Json::parse(nested(1024)),
    };
    for (const auto& v : values) {
        std::string s = "kept:";
        Bytes b = {9};
        appendJson(v, s);
        appendJson(v, b);
        EXPECT_EQ(s, "kept:" + v.dump());
        EXPECT_EQ(std::string(b.begin() + 1, b.end()), v.dump());
    }
    // A string that is not UTF-8 throws what dump() throws; a value too deep is refused.
    Json bad = {{"ok", "fine"}, {"name", "\xff\xfe"}};
    std::string dumpError;
    try {
        (void)bad.dump();
    } catch (const Json::type_error& e) {
        dumpError = e.what();
    }
    ASSERT_FALSE(dumpError.empty());
    Bytes out = {1, 2};
    try {
        appendJson(bad, out);
        ADD_FAILURE() << "no error";
    } catch (const Json::type_error& e) {
        EXPECT_EQ(std::string(e.what()), dumpError);
    }
    EXPECT_EQ(out, (Bytes{1, 2}));
    EXPECT_THROW(appendJson(Json::parse(nested(1025)), out), std::invalid_argument);
}

TEST(PomeloJsonBody, TextAndValueOfBodiesReadOrDecoded) {
    SessionCodec codec;
    JsonBody body;
    std::string error;
    ASSERT_TRUE(codec.decodeBody("onChat", R"({"t":"hé","a":[1,2],"code":200})", body, error));
    EXPECT_EQ(body.text(), R"({"t":"hé","a":[1,2],"code":200})");
    const Json& value = body;  // a callback taking the JSON value gets this
    EXPECT_EQ(value, Json::parse(body.text()));
    EXPECT_EQ(value.value("t", ""), "hé");
    ASSERT_TRUE(codec.decodeBody("onChat", "", body, error));
    EXPECT_EQ(body.text(), "{}");
    EXPECT_EQ(body.value(), Json::object());
    EXPECT_EQ(JsonBody(Json{{"b", 1}, {"a", 0.5}}).text(), R"({"a":0.5,"b":1})");
    EXPECT_EQ(JsonBody().text(), "{}");

    EXPECT_FALSE(codec.decodeBody("onChat", "{\"t\":", body, error));
    EXPECT_EQ(error, "a message body that is not JSON");
    EXPECT_FALSE(codec.decodeBody("onChat", nested(5000), body, error));
    EXPECT_EQ(error, "a message body that is nested deeper than 1024 levels");

    // Copies share one body; its value is built once, whichever thread asks first.
    ASSERT_TRUE(codec.decodeBody("onChat", R"({"n":7,"list":[{"x":1},{"x":2}]})", body, error));
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([copy = body, &right] {
            if (copy.value()["list"][1]["x"] == 2 && copy.text().size() == 32) ++right;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(right.load(), 4);
    EXPECT_EQ(&body.value(), &JsonBody(body).value());
}

TEST(PomeloSessionCodec, PackagesInOneBufferAsBefore) {
    RouteDictionary dict;
    dict.codes["chat.send"] = 0x0102;
    dict.routes[0x0102] = "chat.send";
    SessionCodec codec(dict);
    Json body = {{"text", "hé\n"}, {"to", {-1, 7}}, {"when", 1.5}};
    auto before = [&](MessageType type, std::uint32_t id, const std::string& route) {
        Bytes m = encodeMessage({type, id, route, body.dump()}, &dict);
        return encodePackage(PackageType::Data, std::string(m.begin(), m.end()));
    };
    struct Case {
        MessageType type;
        std::uint32_t id;
        std::string route;
    } cases[] = {
        {MessageType::Request, 1, "chat.send"},
        {MessageType::Request, 300, "room.join"},
        {MessageType::Request, kMaxRequestId, std::string(255, 'r')},
        {MessageType::Notify, 0, "chat.send"},
        {MessageType::Notify, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.substr(0, 20) + " " + std::to_string(c.id));
        Bytes expected = before(c.type, c.id, c.route);
        EXPECT_EQ(codec.encode(c.type, c.id, c.route, body), expected);
        SessionCodec::Draft d = codec.draft(c.route, body);
        codec.finish(d, c.type, c.id, c.route);
        EXPECT_EQ(Bytes(d.bytes.begin() + static_cast<std::ptrdiff_t>(d.start), d.bytes.end()), expected);
    }
    // What cannot be sent is refused before any id is taken.
    EXPECT_THROW(codec.draft(std::string(256, 'r'), body), std::invalid_argument);
    EXPECT_THROW(codec.encode(MessageType::Request, 0, "r", body), std::invalid_argument);
    try {
        codec.draft("r", Json::parse(nested(1025)));
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "the message for r cannot be written as JSON: the value is nested deeper than "
                                         "1024 levels");
    }
    try {
        codec.draft("r", Json{{"name", "\xff"}});
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("the message for r cannot be written as JSON: [json.exception.type_error.316]"),
                  std::string::npos);
    }
}

// A body read from text (the module's) goes into the package as it was written, less whitespace:
// keys in its own order, numbers and escapes as written. Only a route with a client proto builds
// a value from it.
TEST(PomeloSessionCodec, ATextBodyGoesOutAsItWasRead) {
    RouteDictionary dict;
    dict.codes["chat.send"] = 0x0102;
    dict.routes[0x0102] = "chat.send";
    auto clientSet = ProtoSet::parse(Json::parse(R"({"chat.send":{"text":{"option":"required","type":"string","tag":1},)"
                                                 R"("to":{"option":"repeated","type":"sInt32","tag":2}}})"));
    SessionCodec codec(dict, nullptr, clientSet);
    auto package = [&](MessageType type, std::uint32_t id, const std::string& route, const std::string& body) {
        Bytes m = encodeMessage({type, id, route, body}, &dict);
        return encodePackage(PackageType::Data, std::string(m.begin(), m.end()));
    };
    struct Case {
        std::string text, sent;
    } cases[] = {
        {R"({ "uid" : "u1", "a" : [ 1e2, 1.50, -0, "\u00e9\/" ], "uid" : 2 })", R"({"uid":"u1","a":[1e2,1.50,-0,"\u00e9\/"],"uid":2})"},
        {"{\n  \"z\": {\"y\": true, \"x\": null},\n  \"b\": \"two words\"\n}", R"({"z":{"y":true,"x":null},"b":"two words"})"},
        {"{}", "{}"},
        // The rare text the fast reader does not take goes as nlohmann-json writes what it read.
        {R"({"n":123456789012345678901234567890,"m":1})", R"({"m":1,"n":1.2345678901234568e+29})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JsonBody body;
        std::string error;
        ASSERT_TRUE(JsonBody::read(c.text, body, error)) << error;
        for (const std::string& route : {std::string("room.say"), std::string(255, 'r')}) {
            EXPECT_EQ(codec.encode(MessageType::Request, 7, route, body), package(MessageType::Request, 7, route, c.sent));
            SessionCodec::Draft d = codec.draft(route, body);
            codec.finish(d, MessageType::Notify, 0, route);
            EXPECT_EQ(Bytes(d.bytes.begin() + static_cast<std::ptrdiff_t>(d.start), d.bytes.end()),
                      package(MessageType::Notify, 0, route, c.sent));
        }
    }
    // A body made from a value is written as the value writes itself; the empty body is "{}".
    Json value = {{"z", 1}, {"a", 2}};
    EXPECT_EQ(codec.encode(MessageType::Request, 1, "r", JsonBody(value)), package(MessageType::Request, 1, "r", value.dump()));
    EXPECT_EQ(codec.encode(MessageType::Request, 1, "r", JsonBody()), package(MessageType::Request, 1, "r", "{}"));

    // On the proto's route the text's value travels as protobuf, and what the proto cannot carry
    // is refused as for a value.
    JsonBody body;
    std::string error;
    ASSERT_TRUE(JsonBody::read(R"({"to":[-1,7],"text":"hé"})", body, error));
    EXPECT_EQ(codec.encode(MessageType::Request, 3, "chat.send", body),
              codec.encode(MessageType::Request, 3, "chat.send", Json{{"text", "hé"}, {"to", {-1, 7}}}));
    ASSERT_TRUE(JsonBody::read(R"({"to":[1]})", body, error));
    EXPECT_THROW(codec.draft("chat.send", body), std::invalid_argument);
    // A text too long for a package is refused.
    ASSERT_TRUE(JsonBody::read("[\"" + std::string(kMaxBody, 'x') + "\"]", body, error));
    EXPECT_THROW(codec.draft("room.say", body), std::invalid_argument);
}

// A package holds kMaxBody bytes behind its type and length: the message's real head (its id
// and route as long as they are) and the body. Room for the longest head is not held back.
TEST(PomeloSessionCodec, ThePackageLimitCountsTheRealHead) {
    RouteDictionary dict;
    dict.codes["chat.send"] = 0x0102;
    dict.routes[0x0102] = "chat.send";
    SessionCodec codec(dict);
    struct Case {
        MessageType type;
        std::uint32_t id;
        std::string route;
        std::size_t head;
    } cases[] = {
        {MessageType::Request, 1, "r", 4},           // flag, id, route length, route
        {MessageType::Request, 300, "r", 5},         // a two-byte id
        {MessageType::Request, kMaxRequestId, "r", 8},
        {MessageType::Notify, 0, "r", 3},
        {MessageType::Request, 1, "chat.send", 4},   // flag, id, the route's code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route + " " + std::to_string(c.id));
        std::size_t room = kMaxBody - c.head;
        for (std::size_t size : {room, room + 1}) {
            // As a value ({"x":"..."}) and as the module's text (["..."]).
            Json value = {{"x", std::string(size - 8, 'x')}};
            JsonBody text;
            std::string error;
            ASSERT_TRUE(JsonBody::read("[\"" + std::string(size - 4, 'x') + "\"]", text, error));
            for (const JsonBody& body : {JsonBody(value), text}) {
                if (size == room) {
                    Bytes package = codec.encode(c.type, c.id, c.route, body);
                    EXPECT_EQ(package.size(), 4 + kMaxBody);
                    EXPECT_EQ(std::vector(package.begin() + 1, package.begin() + 4), (Bytes{0xff, 0xff, 0xff}));
                    SessionCodec::Draft d = codec.draft(c.route, body);
                    codec.finish(d, c.type, c.id, c.route);
                    EXPECT_EQ(Bytes(d.bytes.begin() + static_cast<std::ptrdiff_t>(d.start), d.bytes.end()), package);
                } else {
                    EXPECT_THROW(codec.encode(c.type, c.id, c.route, body), std::invalid_argument);
                    SessionCodec::Draft d;
                    bool drafted = false;
                    try {
                        d = codec.draft(c.route, body);  // a notify's head might leave room for it
                        drafted = true;
                    } catch (const std::invalid_argument&) {
                    }
                    if (drafted) {
                        EXPECT_THROW(codec.finish(d, c.type, c.id, c.route), std::invalid_argument);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace hm::pomelo
