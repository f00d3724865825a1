/*
 * Turns Pomelo packages and messages into bytes and back, and builds or reads the JSON of the
 * handshake and kick bodies. Incoming stream bytes go in through feed, and next cuts whole
 * packages from them; a package body that holds a message can then go to decodeMessage. The
 * handshake reply may carry a route dictionary, which lets both message directions replace a route
 * text by a 16-bit code. Encoders throw on values the format cannot hold, while the readers put
 * bad input into an error text instead.
 */
#include "network/pomelo/codec.h"

#include "network/pomelo/json_text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace hm::pomelo {

// The header is the type byte and a three-byte length, high byte first: a body of 300 bytes gives
// 00 01 2C. The size check comes first because a longer length would lose its upper bits here.
Bytes encodePackage(PackageType type, std::string_view body) {
    if (body.size() > kMaxBody) throw std::length_error("a Pomelo package body is at most 16 MiB - 1");
    Bytes out;
    out.reserve(4 + body.size());
    out.push_back(static_cast<std::uint8_t>(type));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 16));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void PackageReader::feed(const std::uint8_t* data, std::size_t size) {
    // Once an error is set the package boundaries are lost, so later bytes are ignored.
    if (!error_.empty()) return;
    // With everything read, the buffer can be emptied without moving any bytes.
    if (offset_ > 0 && offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

// Takes one package per call, so a caller repeats it until it gets nothing. Nothing means either
// that more bytes are needed or that error_ is set, and an error stays.
std::optional<Package> PackageReader::next() {
    if (!error_.empty() || buffered() < 4) return std::nullopt;
    const std::uint8_t* p = buffer_.data() + offset_;
    std::uint8_t type = p[0];
    if (type < 1 || type > 5) {
        error_ = "unknown package type " + std::to_string(type);
        return std::nullopt;
    }
    std::size_t length = (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
    // Tested before waiting for the body, so an oversized package is refused from its header alone
    // instead of being buffered.
    if (length > maxBody_) {
        error_ = "a package of " + std::to_string(length) + " bytes, more than the " + std::to_string(maxBody_) +
                 " allowed";
        return std::nullopt;
    }
    if (buffered() < 4 + length) return std::nullopt;
    Package pkg{static_cast<PackageType>(type), std::string(reinterpret_cast<const char*>(p + 4), length)};
    offset_ += 4 + length;
    // Erasing moves the unread rest to the front, so it waits until over 64 KiB and more than half
    // the buffer are read. With 70000 of 100000 bytes read, 30000 are moved. The package has its
    // own copy of the body by now, as p no longer holds after the erase.
    if (offset_ > 65536 && offset_ * 2 > buffer_.size()) {  // drop what has been read
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(offset_));
        offset_ = 0;
    }
    return pkg;
}

namespace {

// A response is matched to its request by id and carries no route; the types without an id carry a
// route instead. Encoder and decoder both rely on these two tests, which keeps their layouts
// alike.
bool hasId(MessageType t) { return t == MessageType::Request || t == MessageType::Response; }
bool hasRoute(MessageType t) { return t != MessageType::Response; }

}  // namespace

// Writes flag, id and route as the type requires and returns the number of bytes used. The caller
// provides the room: at most 262 bytes, from one flag byte, five for the id, one for the route
// length and 255 of route. A route missing from the dictionary goes out as text.
std::size_t encodeMessageHead(std::uint8_t* out, MessageType type, std::uint32_t id, const std::string& route,
                              const RouteDictionary* dict) {
    std::size_t n = 0;
    bool compressed = false;
    std::uint16_t code = 0;
    if (hasRoute(type) && dict) {
        if (auto it = dict->codes.find(route); it != dict->codes.end()) {
            compressed = true;
            code = it->second;
        }
    }
    // Bit 0 marks a route code and the type sits above it: type value 3 with a code gives 7.
    out[n++] = static_cast<std::uint8_t>((static_cast<unsigned>(type) << 1) | (compressed ? 1 : 0));
    if (hasId(type)) {
        if (id == 0 || id > kMaxRequestId) throw std::invalid_argument("a request id is 1 ... 2^31-1");
        // Seven bits per byte, lowest group first, the top bit set while more follow: 300 becomes
        // AC 02.
        do {
            std::uint8_t b = id & 0x7F;
            id >>= 7;
            if (id) b |= 0x80;
            out[n++] = b;
        } while (id);
    }
    if (hasRoute(type)) {
        if (compressed) {
            out[n++] = static_cast<std::uint8_t>(code >> 8);
            out[n++] = static_cast<std::uint8_t>(code);
        } else {
            if (route.size() > 255) throw std::invalid_argument("a route is at most 255 bytes");
            out[n++] = static_cast<std::uint8_t>(route.size());
            std::copy(route.begin(), route.end(), out + n);
            n += route.size();
        }
    }
    return n;
}

Bytes encodeMessage(const Message& m, const RouteDictionary* dict) {
    std::uint8_t head[kMaxMessageHead];
    std::size_t n = encodeMessageHead(head, m.type, m.id, m.route, dict);
    Bytes out;
    out.reserve(n + m.body.size());
    out.assign(head, head + n);
    out.insert(out.end(), m.body.begin(), m.body.end());
    return out;
}

// Reads the head in the order encodeMessageHead writes it and takes all remaining bytes as the
// body, which may be empty. Each failure returns with error set and no message stored.
Decoded decodeMessage(std::string_view bytes, const RouteDictionary* dict) {
    Decoded d;
    auto fail = [&](std::string why) {
        d.error = std::move(why);
        return d;
    };
    if (bytes.empty()) return fail("an empty message");
    std::size_t pos = 0;
    std::uint8_t flag = static_cast<std::uint8_t>(bytes[pos++]);
    if (flag & 0xF0) return fail("a message flag with unknown bits set: " + std::to_string(flag));
    unsigned type = (flag >> 1) & 0x07;
    if (type > 3) return fail("unknown message type " + std::to_string(type));
    bool compressed = flag & 0x01;
    Message m;
    m.type = static_cast<MessageType>(type);
    if (hasId(m.type)) {
        std::uint64_t id = 0;
        for (int shift = 0;; shift += 7) {
            if (pos >= bytes.size()) return fail("the message ends inside its id");
            // Five bytes can carry 35 bits, hence the 64-bit id and the range check after the
            // loop. AC 02 reads back as 44 + (2 << 7) = 300.
            if (shift > 28) return fail("a message id longer than five bytes");
            std::uint8_t b = static_cast<std::uint8_t>(bytes[pos++]);
            id |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (id == 0 || id > kMaxRequestId) return fail("a message id out of range: " + std::to_string(id));
        m.id = static_cast<std::uint32_t>(id);
    }
    if (hasRoute(m.type)) {
        if (compressed) {
            if (pos + 2 > bytes.size()) return fail("the message ends inside its route code");
            std::uint16_t code = static_cast<std::uint16_t>((std::uint8_t(bytes[pos]) << 8) | std::uint8_t(bytes[pos + 1]));
            pos += 2;
            if (!dict) return fail("a compressed route without a dictionary");
            auto it = dict->routes.find(code);
            if (it == dict->routes.end()) return fail("an unknown route code " + std::to_string(code));
            m.route = it->second;
        } else {
            if (pos >= bytes.size()) return fail("the message ends before its route");
            std::size_t length = std::uint8_t(bytes[pos++]);
            if (pos + length > bytes.size()) return fail("the message ends inside its route");
            m.route = std::string(bytes.substr(pos, length));
            pos += length;
        }
    } else if (compressed) {
        return fail("a response with a compressed route");
    }
    m.body = std::string(bytes.substr(pos));
    d.message = std::move(m);
    return d;
}

// The type and version set here replace any such keys in sys. A sys or user that is not an object
// is sent as an empty one.
std::string handshakeRequest(const std::string& clientType, const nlohmann::json& user, const nlohmann::json& sys) {
    nlohmann::json s = sys.is_object() ? sys : nlohmann::json::object();
    s["type"] = clientType;
    s["version"] = "0.3.0";
    nlohmann::json j = {{"sys", std::move(s)}, {"user", user.is_object() ? user : nlohmann::json::object()}};
    return j.dump();
}

// Parsing without exceptions yields a discarded value for malformed text, which the object test
// catches too. Without a sys object the reply is still accepted, and the settings read from it
// keep their defaults. Fields filled before a later error remain set, so error has to be looked at
// first.
HandshakeReply parseHandshake(std::string_view body) {
    HandshakeReply r;
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object()) {
        r.error = "the handshake reply is not a JSON object";
        return r;
    }
    // Its user data and protos are copied and kept, which recurses once per level.
    if (nestedTooDeep(j)) {
        r.error = "the handshake reply is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return r;
    }
    auto code = j.find("code");
    if (code == j.end() || !code->is_number_integer()) {
        r.error = "the handshake reply has no code";
        return r;
    }
    r.code = code->get<int>();
    if (auto user = j.find("user"); user != j.end() && user->is_object()) r.user = *user;
    auto sys = j.find("sys");
    if (sys == j.end() || !sys->is_object()) return r;
    if (auto hb = sys->find("heartbeat"); hb != sys->end() && hb->is_number()) {
        // Checked as a double before any conversion: no value can overflow what follows.
        double seconds = hb->get<double>();
        // Phrased as a negated range so that a NaN would fail as well.
        if (!(seconds >= 0 && seconds <= kMaxHeartbeatSeconds)) {
            r.error = "the server's heartbeat interval of " + hb->dump() + " s is out of range (0 to " +
                      std::to_string(static_cast<int>(kMaxHeartbeatSeconds)) + " s)";
            return r;
        }
        // Zero leaves heartbeatMs at its default. A positive interval never rounds down to zero:
        // 2.5 s gives 2500 ms, and 0.0001 s gives 1 ms.
        if (seconds > 0) r.heartbeatMs = std::max<std::int64_t>(1, std::llround(seconds * 1000));
    }
    // Only a JSON true counts; a missing key, 1 or "true" reads as false.
    auto flag = [&](const char* key) {
        auto it = sys->find(key);
        return it != sys->end() && it->is_boolean() && it->get<bool>();
    };
    r.useDict = flag("useDict");
    r.useProto = flag("useProto");
    if (auto v = sys->find("dictVersion"); v != sys->end() && (v->is_string() || v->is_number())) r.dictVersion = *v;
    if (auto p = sys->find("protos"); p != sys->end() && p->is_object()) r.protos = *p;
    if (auto dict = sys->find("dict"); dict != sys->end() && dict->is_object()) {
        // Set even when the dictionary is empty or all its entries are skipped below.
        r.hasDictionary = true;
        for (auto& [route, value] : dict->items()) {
            // Codes travel as two bytes, so negative, fractional, non-numeric or larger values are
            // skipped without failing the handshake.
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xFFFF) continue;
            auto c = static_cast<std::uint16_t>(value.get<std::uint64_t>());
            r.dictionary.codes[route] = c;
            // If two routes share a code, both encode to it, but decoding gives the one visited
            // last.
            r.dictionary.routes[c] = route;
        }
    }
    return r;
}

// Gives an empty string when the body is not a JSON object or its reason is missing or not text.
std::string parseKick(std::string_view body) {
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_object())
        if (auto reason = j.find("reason"); reason != j.end() && reason->is_string()) return reason->get<std::string>();
    return "";
}

}  // namespace hm::pomelo
