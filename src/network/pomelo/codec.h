// The Pomelo protocol's bytes: packages (a type byte and a 3-byte big-endian body length),
// messages inside data packages (a flag byte, a base-128 request id, a route as text or as a
// 2-byte code of the handshake's dictionary, then the JSON body), and the handshake and kick
// bodies. Everything the server sends is taken apart here, once; bad bytes give an error text,
// never a crash.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::pomelo {

using Bytes = std::vector<std::uint8_t>;

enum class PackageType : std::uint8_t { Handshake = 1, HandshakeAck = 2, Heartbeat = 3, Data = 4, Kick = 5 };

struct Package {
    PackageType type;
    std::string body;
};

constexpr std::size_t kMaxBody = 0xFFFFFF;

// Throws std::length_error for a body longer than the 3-byte length can say.
Bytes encodePackage(PackageType type, std::string_view body = {});

// Splits a byte stream into packages: several may arrive in one read, one across many. A
// package longer than the reader's maximum (a setting) is an error, like an unknown type.
class PackageReader {
public:
    explicit PackageReader(std::size_t maxBody = 4u << 20) : maxBody_(maxBody) {}
    void feed(const std::uint8_t* data, std::size_t size);
    // The next whole package, if one has arrived. After an error, none.
    std::optional<Package> next();
    // Set when the stream holds a package type the protocol does not have, or one too long.
    const std::string& error() const { return error_; }
    std::size_t buffered() const { return buffer_.size() - offset_; }

private:
    std::size_t maxBody_;
    std::vector<std::uint8_t> buffer_;
    std::size_t offset_ = 0;
    std::string error_;
};

enum class MessageType : std::uint8_t { Request = 0, Notify = 1, Response = 2, Push = 3 };

// Routes by code, from the handshake's dictionary.
struct RouteDictionary {
    std::map<std::string, std::uint16_t> codes;
    std::map<std::uint16_t, std::string> routes;
    bool empty() const { return codes.empty(); }
};

struct Message {
    MessageType type = MessageType::Request;
    std::uint32_t id = 0;  // requests and responses, 1 ... 2^31-1
    std::string route;     // requests, notifies and pushes
    std::string body;      // JSON text
};

constexpr std::uint32_t kMaxRequestId = 0x7FFFFFFF;

// A flag byte, an id of at most five bytes, a route of at most 255 bytes with its length byte or
// a 2-byte code.
constexpr std::size_t kMaxMessageHead = 1 + 5 + 1 + 255;

// Throws std::invalid_argument for a route longer than 255 bytes or an id out of range.
Bytes encodeMessage(const Message& m, const RouteDictionary* dictionary = nullptr);
// The head of such a message (all but its body) into `out`, which has room for kMaxMessageHead
// bytes; returns its length. Throws as encodeMessage does.
std::size_t encodeMessageHead(std::uint8_t* out, MessageType type, std::uint32_t id, const std::string& route,
                              const RouteDictionary* dictionary = nullptr);

struct Decoded {
    std::optional<Message> message;
    std::string error;
};
Decoded decodeMessage(std::string_view bytes, const RouteDictionary* dictionary = nullptr);

// The client's handshake body: {"sys":{"type":<type>,"version":"0.3.0",...sys},"user":<user>}.
// `sys` adds system fields (the versions of a dictionary and protos the client already holds).
std::string handshakeRequest(const std::string& clientType, const nlohmann::json& user = nlohmann::json::object(),
                             const nlohmann::json& sys = nlohmann::json::object());

// The longest heartbeat interval a server may ask for; a longer one is refused.
constexpr double kMaxHeartbeatSeconds = 86400;

struct HandshakeReply {
    int code = 0;                    // 200: accepted; 500, 501: refused
    // The heartbeat interval in milliseconds (an interval under 1 ms counts as 1 ms); 0 when the
    // server gave none, gave 0 or gave something that is not a number.
    std::int64_t heartbeatMs = 0;
    RouteDictionary dictionary;
    bool hasDictionary = false;      // the reply carries a dictionary ("dict")
    bool useDict = false;            // routes are compressed, by the dictionary sent or the one held
    nlohmann::json dictVersion;      // null when none was given
    bool useProto = false;           // bodies are compressed, by the protos sent or those held
    nlohmann::json protos;           // {"server":...,"client":...,"version":...} when sent, else null
    nlohmann::json user = nlohmann::json::object();
    std::string error;               // the body could not be read, or asks for what cannot be
};
HandshakeReply parseHandshake(std::string_view body);

// The reason of a kick, or "" when the body names none.
std::string parseKick(std::string_view body);

}  // namespace hm::pomelo
