// Message compression by protos: bytes as a Pomelo server (pinus) writes and reads them, values
// refused on the way out, and bytes that no proto can read.
#include <gtest/gtest.h>

#include "network/pomelo/protobuf.h"

namespace hm::pomelo {
namespace {

using Json = nlohmann::json;

// The parsed form a pinus server sends in its handshake for these protos:
//   "message Item": {"required uInt32 id": 1, "optional string name": 2}
//   "test.route": {"required uInt32 code": 1, "optional sInt32 delta": 2, "optional int32 level": 3,
//     "optional sInt64 big": 4, "optional uInt64 huge": 5, "optional float ratio": 6,
//     "optional double precise": 7, "optional bool flag": 8, "optional string text": 9,
//     "repeated sInt32 deltas": 10, "repeated string names": 11,
//     "message Pos": {"required sInt32 x": 1, "required sInt32 y": 2}, "optional Pos pos": 12,
//     "repeated Item items": 13, "repeated double weights": 14, "repeated bool flags": 15}
const char* kProtos = R"({"message Item":{"id":{"option":"required","type":"uInt32","tag":1},"name":{"option":"optional","type":"string","tag":2},"__messages":{},"__tags":{"1":"id","2":"name"}},"test.route":{"code":{"option":"required","type":"uInt32","tag":1},"delta":{"option":"optional","type":"sInt32","tag":2},"level":{"option":"optional","type":"int32","tag":3},"big":{"option":"optional","type":"sInt64","tag":4},"huge":{"option":"optional","type":"uInt64","tag":5},"ratio":{"option":"optional","type":"float","tag":6},"precise":{"option":"optional","type":"double","tag":7},"flag":{"option":"optional","type":"bool","tag":8},"text":{"option":"optional","type":"string","tag":9},"deltas":{"option":"repeated","type":"sInt32","tag":10},"names":{"option":"repeated","type":"string","tag":11},"pos":{"option":"optional","type":"Pos","tag":12},"items":{"option":"repeated","type":"Item","tag":13},"weights":{"option":"repeated","type":"double","tag":14},"flags":{"option":"repeated","type":"bool","tag":15},"__messages":{"Pos":{"x":{"option":"required","type":"sInt32","tag":1},"y":{"option":"required","type":"sInt32","tag":2},"__messages":{},"__tags":{"1":"x","2":"y"}}},"__tags":{"1":"code","2":"delta","3":"level","4":"big","5":"huge","6":"ratio","7":"precise","8":"flag","9":"text","10":"deltas","11":"names","12":"pos","13":"items","14":"weights","15":"flags"}}})";

// What pinus-protobuf writes for kMessage on "test.route".
const char* kPinusBytes =
    "08c801100518dfc50820ffc7afa02528ffffffffffffff0f350000c03f39000000000000c0bf40014a0668c3a96c6c6f50040201d804d704"
    "5a01615a006204080110046a090801120573776f72646a0208027102000000000000e03f00000000000000c078020100";
const char* kMessage =
    R"({"code":200,"delta":-3,"level":-70000,"big":-5000000000,"huge":9007199254740991,"ratio":1.5,"precise":-0.125,)"
    R"("flag":true,"text":"héllo","deltas":[1,-1,300,-300],"names":["a",""],"pos":{"x":-1,"y":2},)"
    R"("items":[{"id":1,"name":"sword"},{"id":2}],"weights":[0.5,-2],"flags":[true,false]})";

std::string hex(const std::string& b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}
std::string unhex(const std::string& h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

struct Protobuf : ::testing::Test {
    std::shared_ptr<const ProtoSet> set = ProtoSet::parse(Json::parse(kProtos));
    const ProtoMessage& route = *set->find("test.route");
    Json decode(const std::string& bytes, std::string* error = nullptr) {
        Json out;
        std::string e;
        if (!set->decode(route, bytes, out, e)) out = nullptr;
        if (error) *error = e;
        return out;
    }
};

TEST_F(Protobuf, TheBytesOfAPomeloServerBothWays) {
    ASSERT_NE(set->find("test.route"), nullptr);
    EXPECT_EQ(set->find("Item"), nullptr);  // a shared message is no route
    EXPECT_EQ(hex(set->encode(route, Json::parse(kMessage))), kPinusBytes);
    EXPECT_EQ(decode(unhex(kPinusBytes)), Json::parse(kMessage));
    // Extremes survive the trip.
    Json edges = {{"code", 4294967295u}, {"delta", -2147483648ll}, {"big", std::numeric_limits<std::int64_t>::min()},
                  {"huge", std::numeric_limits<std::uint64_t>::max()}, {"text", ""}, {"deltas", Json::array()},
                  {"pos", {{"x", 2147483647}, {"y", 0}}}};
    Json back = decode(set->encode(route, edges));
    edges.erase("deltas");  // an empty list is not sent
    EXPECT_EQ(back, edges);
    EXPECT_EQ(decode(""), Json::object());  // no field at all
}

TEST_F(Protobuf, BodiesTheProtoCannotCarryAreRefused) {
    struct Case {
        const char* body;
        const char* why;
    } cases[] = {
        {R"({})", "\"code\" is required"},
        {R"({"code":null})", "\"code\" is required"},
        {R"({"code":1,"extra":2})", "\"extra\" is not in the proto"},
        {R"({"code":-1})", "\"code\" holds -1, out of range"},
        {R"({"code":4294967296})", "out of range"},
        {R"({"code":1.5})", "out of range"},
        {R"({"code":"1"})", "\"code\" needs a number, not string"},
        {R"({"code":1,"delta":2147483648})", "\"delta\" holds 2147483648"},
        {R"({"code":1,"ratio":1e39})", "out of range for a float"},
        {R"({"code":1,"flag":1})", "\"flag\" needs true or false"},
        {R"({"code":1,"text":5})", "\"text\" needs a text"},
        {R"({"code":1,"deltas":5})", "\"deltas\" needs an array"},
        {R"({"code":1,"deltas":[1,"x"]})", "\"deltas\" needs a number"},
        {R"({"code":1,"pos":{"x":1}})", "\"pos.y\" is required"},
        {R"({"code":1,"pos":[1]})", "\"pos\" needs an object"},
        {R"({"code":1,"items":[{"id":1,"nope":1}]})", "\"items.nope\" is not in the proto"},
    };
    for (auto& c : cases) {
        try {
            set->encode(route, Json::parse(c.body));
            ADD_FAILURE() << c.body << " was encoded";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << c.body << ": " << e.what();
        }
    }
    EXPECT_EQ(decode(set->encode(route, Json::parse(R"({"code":7,"text":null,"gone":null})"))), Json({{"code", 7}}));
}

TEST_F(Protobuf, BytesNoProtoCanReadGiveAnError) {
    struct Case {
        const char* hex;
        const char* why;
    } cases[] = {
        {"08", "end inside a number"},
        {"08ffffffffffffffffffff01", "longer than ten bytes"},
        {"4a05616263", "past the end"},                 // text of 5 with 3 bytes
        {"4a02c328", "not UTF-8"},                      // a broken two-byte sequence
        {"4a03eda080", "not UTF-8"},                    // a surrogate
        {"0a0161", "wire type 2, not 0"},               // code sent as a text
        {"50ff01", "a count of 255 past the end"},      // packed deltas claiming 255
        {"3500", "end inside the float"},
        {"620a0801", "past the end"},                   // pos longer than the bytes
        {"8701", "unknown wire type 7"},                // an unknown field of wire type 7
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_TRUE(decode(unhex(c.hex), &error).is_null()) << c.hex;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.hex << ": " << error;
    }
    // Fields the proto does not know are skipped, of every wire type.
    EXPECT_EQ(decode(unhex("08c801" "f80101" "f90100000000000000f0" "fa01026162" "fd0100000000")), Json({{"code", 200}}));
}

TEST(ProtobufSchemas, SharedMessagesNestingAndWhatIsLeftOut) {
    Json protos = Json::parse(R"({
      "message Node": {"value": {"option":"optional","type":"sInt32","tag":1},
                       "child": {"option":"optional","type":"Node","tag":2}},
      "tree": {"root": {"option":"required","type":"Node","tag":1},
               "odd": {"option":"optional","type":"Nowhere","tag":2},
               "map": {"option":"map","type":"Node","tag":3},
               "zdup": {"option":"optional","type":"uInt32","tag":1},
               "bad": {"option":"sometimes","type":"uInt32","tag":4},
               "zero": {"option":"optional","type":"uInt32","tag":0},
               "__tags": {"1": "root"}},
      "broken": 5
    })");
    auto set = ProtoSet::parse(protos);
    const ProtoMessage* tree = set->find("tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(set->find("broken"), nullptr);
    // A second field on a tag, an unknown option and tag 0 are left out.
    EXPECT_EQ(tree->byName.count("zdup") + tree->byName.count("bad") + tree->byName.count("zero"), 0u);
    ASSERT_EQ(tree->byName.count("root"), 1u);
    Json deep = {{"value", -1}};
    for (int i = 0; i < 10; ++i) deep = {{"value", i}, {"child", deep}};
    Json body = {{"root", deep}};
    {
        Json out;
        std::string error;
        ASSERT_TRUE(set->decode(*tree, set->encode(*tree, body), out, error)) << error;
        EXPECT_EQ(out, body);
        // Nesting beyond what any schema needs is refused both ways.
        Json deeper = {{"value", 0}};
        for (int i = 0; i < 40; ++i) deeper = {{"child", deeper}};
        EXPECT_THROW(set->encode(*tree, {{"root", deeper}}), std::invalid_argument);
        std::string bytes = "\x08\x00";
        for (int i = 0; i < 40; ++i) bytes = "\x12" + std::string(1, static_cast<char>(bytes.size())) + bytes;
        bytes = "\x0a" + std::string(1, static_cast<char>(bytes.size())) + bytes;
        ASSERT_LT(bytes.size(), 128u + 2);
        EXPECT_FALSE(set->decode(*tree, bytes, out, error));
        EXPECT_NE(error.find("nested more than"), std::string::npos) << error;
    }
    EXPECT_THROW(set->encode(*tree, {{"odd", Json::object()}}), std::invalid_argument);
    EXPECT_THROW(set->encode(*tree, {{"map", Json::object()}}), std::invalid_argument);
    Json out;
    std::string error;
    EXPECT_FALSE(set->decode(*tree, "\x12\x00", out, error));  // the type nobody defines
    EXPECT_FALSE(set->decode(*tree, "\x1a\x00", out, error));  // a map
    EXPECT_TRUE(ProtoSet::parse("[]")->empty());
}

}  // namespace
}  // namespace hm::pomelo
