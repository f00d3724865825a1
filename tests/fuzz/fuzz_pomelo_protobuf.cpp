// Fuzz target: protobuf bodies from a game server and the protos of its handshake. An even first
// byte decodes the rest by a fixed set of protos (every kind of field, shared and nested
// messages, a message that holds itself) and checks that what decodes encodes back to the same
// object; an odd one reads protos from the JSON text before a zero byte and decodes what follows
// by each of their routes.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "network/pomelo/protobuf.h"

namespace {

using hm::pomelo::ProtoSet;
using Json = nlohmann::json;

const char* kProtos = R"({
  "message Node": {"value": {"option":"optional","type":"sInt32","tag":1},
                   "child": {"option":"optional","type":"Node","tag":2},
                   "kids": {"option":"repeated","type":"Node","tag":3}},
  "a": {"code": {"option":"required","type":"uInt32","tag":1},
        "delta": {"option":"optional","type":"sInt32","tag":2},
        "big": {"option":"optional","type":"sInt64","tag":3},
        "huge": {"option":"optional","type":"uInt64","tag":4},
        "ratio": {"option":"optional","type":"float","tag":5},
        "precise": {"option":"optional","type":"double","tag":6},
        "flag": {"option":"optional","type":"bool","tag":7},
        "text": {"option":"optional","type":"string","tag":8},
        "deltas": {"option":"repeated","type":"int32","tag":9},
        "names": {"option":"repeated","type":"string","tag":10},
        "flags": {"option":"repeated","type":"bool","tag":11},
        "weights": {"option":"repeated","type":"double","tag":12},
        "pos": {"option":"optional","type":"Pos","tag":13},
        "tree": {"option":"optional","type":"Node","tag":14},
        "odd": {"option":"optional","type":"Missing","tag":15},
        "map": {"option":"map","type":"Pos","tag":16},
        "__messages": {"Pos": {"x": {"option":"required","type":"sInt32","tag":1},
                               "y": {"option":"optional","type":"float","tag":2}}}},
  "b": {"nodes": {"option":"repeated","type":"Node","tag":1}, "ids": {"option":"repeated","type":"uInt32","tag":2}}
})";

// An empty list that arrived (a packed field with a count of 0) is not sent back: left out of
// the comparison.
void dropEmptyLists(Json& j) {
    if (j.is_array()) {
        for (auto& e : j) dropEmptyLists(e);
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end();) {
            dropEmptyLists(*it);
            if (it->is_array() && it->empty())
                it = j.erase(it);
            else
                ++it;
        }
    }
}

const ProtoSet& fixedProtos() {
    static auto set = ProtoSet::parse(Json::parse(kProtos));
    return *set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        const ProtoSet& set = fixedProtos();
        const auto* message = set.find(data[0] % 4 == 0 ? "a" : "b");
        Json first;
        std::string error;
        if (!set.decode(*message, rest, first, error)) return 0;
        std::string bytes;
        try {
            bytes = set.encode(*message, first);
        } catch (const std::invalid_argument&) {
            return 0;  // decoded, but not sendable (a required field missing, a value out of range)
        }
        Json second;
        dropEmptyLists(first);
        if (!set.decode(*message, bytes, second, error) || second.dump() != first.dump()) std::abort();
        return 0;
    }
    std::size_t zero = rest.find('\0');
    if (zero == std::string_view::npos) return 0;
    auto protos = ProtoSet::parse(Json::parse(rest.substr(0, zero), nullptr, false));
    std::string_view body = rest.substr(zero + 1);
    for (const char* route : {"a", "b", "r", "test.route"}) {
        if (const auto* m = protos->find(route)) {
            Json out;
            std::string error;
            if (protos->decode(*m, body, out, error)) {
                try {
                    protos->encode(*m, out);
                } catch (const std::invalid_argument&) {
                }
            }
        }
    }
    return 0;
}
