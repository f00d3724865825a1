// Message compression by protos, as Pomelo servers speak it: the schemas arrive in the handshake
// (in the parsed JSON form: per route a message of fields {option, type, tag} with its nested
// messages under "__messages", shared messages under "message <name>"), and a body on a route
// with a proto travels as protobuf bytes instead of JSON text. Varints, zig-zag integers,
// little-endian float and double, length-delimited strings and nested messages; a repeated field
// of numbers or bools is packed as its element's tag, a count, then the elements.
// Decoding gives the same JSON object a JSON body would; bad bytes give an error text.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hm::pomelo {

struct ProtoMessage;

struct ProtoField {
    enum class Option { Required, Optional, Repeated, Unsupported };
    enum class Kind { UInt32, UInt64, SInt32, SInt64, Float, Double, String, Bool, Message, Unknown };
    std::string name;
    Option option = Option::Optional;
    Kind kind = Kind::Unknown;
    std::uint32_t tag = 0;
    std::string typeName;                  // as the proto names it
    const ProtoMessage* message = nullptr;  // a field of a message kind, once resolved
};

struct ProtoMessage {
    std::vector<ProtoField> fields;
    std::unordered_map<std::uint32_t, std::size_t> byTag;
    std::unordered_map<std::string, std::size_t> byName;
    std::map<std::string, ProtoMessage> nested;  // "__messages"
};

// The protos of one direction (the server's or the client's), by route.
class ProtoSet {
public:
    using Json = nlohmann::json;

    // Reads the parsed form; entries that are not fields or messages are left out, as a server
    // leaves them out. Never throws.
    static std::shared_ptr<const ProtoSet> parse(const Json& protos);

    const ProtoMessage* find(const std::string& route) const;
    bool empty() const { return routes_.empty(); }

    // Throws std::invalid_argument for a body the proto cannot carry: a value of another type or
    // out of range, a missing required field, a key the proto does not name.
    std::string encode(const ProtoMessage& message, const Json& body) const;
    // The JSON object of the bytes, or false with an error text.
    bool decode(const ProtoMessage& message, std::string_view bytes, Json& out, std::string& error) const;

    ProtoSet() = default;
    ProtoSet(const ProtoSet&) = delete;
    ProtoSet& operator=(const ProtoSet&) = delete;

private:
    std::map<std::string, ProtoMessage> routes_;
    std::map<std::string, ProtoMessage> shared_;  // "message <name>" at the top
};

}  // namespace hm::pomelo
