#include "network/pomelo/session_codec.h"

#include <algorithm>
#include <stdexcept>

#include "network/pomelo/json_text.h"

namespace hm::pomelo {

namespace {

constexpr std::size_t kPackageHead = 4;
// Room for a request body before the buffer grows: most of what a client sends is smaller.
constexpr std::size_t kBodyRoom = 512;

void putPackageHead(std::uint8_t* at, std::size_t length) {
    at[0] = static_cast<std::uint8_t>(PackageType::Data);
    at[1] = static_cast<std::uint8_t>(length >> 16);
    at[2] = static_cast<std::uint8_t>(length >> 8);
    at[3] = static_cast<std::uint8_t>(length);
}

// A text's size is known: the package is reserved at its length at once (a text too long for a
// package is refused before it is copied).
std::size_t bodyRoom(const JsonBody* body) {
    return body && body->fromText() ? std::min(body->text().size(), kMaxBody) : kBodyRoom;
}

}  // namespace

void SessionCodec::checkRoute(const std::string& route) const {
    if (route.size() > 255 && !dictionary_.codes.count(route))
        throw std::invalid_argument("the route \"" + route.substr(0, 40) + "...\" is " + std::to_string(route.size()) +
                                    " bytes long; a route is at most 255 bytes");
}

namespace {

// `room`: what the package leaves for the body behind the message's own head.
[[noreturn]] void tooLong(const std::string& route, std::size_t size, std::size_t room) {
    throw std::invalid_argument("the message for " + route + " is " + std::to_string(size) +
                                " bytes long; a package holds at most " + std::to_string(room) + " behind its head");
}

}  // namespace

// Appends the body; throws, for what cannot be sent or is longer than `room`, with `out` left as
// it was.
void SessionCodec::writeBody(Bytes& out, const std::string& route, BodyRef ref, std::size_t room) const {
    std::size_t mark = out.size();
    if (const ProtoMessage* proto = client_ ? client_->find(route) : nullptr) {
        try {
            std::string bytes = client_->encode(*proto, ref.value ? *ref.value : ref.body->value());
            out.insert(out.end(), bytes.begin(), bytes.end());
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("the message for " + route + " does not fit its proto: " + e.what());
        } catch (const Json::exception& e) {
            throw std::invalid_argument(std::string("the message for ") + route + " cannot be written as JSON: " + e.what());
        }
    } else if (ref.body && ref.body->fromText()) {
        // Read and checked already: its strings are UTF-8 and it is not nested too deep.
        const std::string& text = ref.body->text();
        if (text.size() > room) tooLong(route, text.size(), room);
        out.insert(out.end(), text.begin(), text.end());
    } else {
        try {
            appendJson(ref.value ? *ref.value : ref.body->value(), out);
        } catch (const Json::exception& e) {
            out.resize(mark);
            throw std::invalid_argument(std::string("the message for ") + route + " cannot be written as JSON: " + e.what());
        } catch (const std::invalid_argument& e) {
            out.resize(mark);
            throw std::invalid_argument(std::string("the message for ") + route + " cannot be written as JSON: " + e.what());
        }
    }
    std::size_t size = out.size() - mark;
    if (size > room) {
        out.resize(mark);
        tooLong(route, size, room);
    }
}

Bytes SessionCodec::encode(MessageType type, std::uint32_t id, const std::string& route, const Json& body) const {
    return encodeBody(type, id, route, {&body, nullptr});
}

Bytes SessionCodec::encode(MessageType type, std::uint32_t id, const std::string& route, const JsonBody& body) const {
    return encodeBody(type, id, route, {nullptr, &body});
}

SessionCodec::Draft SessionCodec::draft(const std::string& route, const Json& body) const {
    return draftBody(route, {&body, nullptr});
}

SessionCodec::Draft SessionCodec::draft(const std::string& route, const JsonBody& body) const {
    return draftBody(route, {nullptr, &body});
}

Bytes SessionCodec::encodeBody(MessageType type, std::uint32_t id, const std::string& route, BodyRef body) const {
    checkRoute(route);
    std::uint8_t head[kMaxMessageHead];
    std::size_t headSize = encodeMessageHead(head, type, id, route, &dictionary_);
    Bytes out;
    out.reserve(kPackageHead + headSize + bodyRoom(body.body));
    out.resize(kPackageHead);
    out.insert(out.end(), head, head + headSize);
    writeBody(out, route, body, kMaxBody - headSize);
    putPackageHead(out.data(), out.size() - kPackageHead);
    return out;
}

SessionCodec::Draft SessionCodec::draftBody(const std::string& route, BodyRef body) const {
    checkRoute(route);
    Draft d;
    d.bytes.reserve(kPackageHead + kMaxMessageHead + bodyRoom(body.body));
    d.bytes.resize(kPackageHead + kMaxMessageHead);
    // The id is not known yet: the body may take what the shortest head (a notify's) leaves, and
    // finish() checks the real head.
    std::uint8_t head[kMaxMessageHead];
    writeBody(d.bytes, route, body, kMaxBody - encodeMessageHead(head, MessageType::Notify, 0, route, &dictionary_));
    return d;
}

void SessionCodec::finish(Draft& d, MessageType type, std::uint32_t id, const std::string& route) const {
    std::uint8_t head[kMaxMessageHead];
    std::size_t headSize = encodeMessageHead(head, type, id, route, &dictionary_);
    std::size_t bodyStart = kPackageHead + kMaxMessageHead;
    std::size_t bodySize = d.bytes.size() - bodyStart;
    if (bodySize > kMaxBody - headSize) tooLong(route, bodySize, kMaxBody - headSize);
    d.start = bodyStart - headSize - kPackageHead;
    std::copy(head, head + headSize, d.bytes.data() + bodyStart - headSize);
    putPackageHead(d.bytes.data() + d.start, d.bytes.size() - bodyStart + headSize);
}

bool SessionCodec::decodeBody(const std::string& route, std::string_view bytes, JsonBody& out, std::string& error) const {
    if (const ProtoMessage* proto = server_ ? server_->find(route) : nullptr) {
        Json value;
        if (server_->decode(*proto, bytes, value, error)) {
            out = JsonBody(std::move(value));
            return true;
        }
        error = "a body on " + route + " that its proto cannot read: " + error;
        return false;
    }
    if (bytes.empty()) {
        out = JsonBody();
        return true;
    }
    std::string why;
    if (!JsonBody::read(bytes, out, why)) {
        error = "a message body that is " + why;
        return false;
    }
    return true;
}

}  // namespace hm::pomelo
