#include "network/pomelo/session_codec.h"

#include <stdexcept>

namespace hm::pomelo {

namespace {

// A flag byte, an id of at most five bytes, a route of at most 255 bytes with its length byte or
// a 2-byte code.
constexpr std::size_t kMaxMessageHead = 1 + 5 + 1 + 255;

}  // namespace

std::string SessionCodec::encodeBody(const std::string& route, const Json& body) const {
    if (route.size() > 255 && !dictionary_.codes.count(route))
        throw std::invalid_argument("the route \"" + route.substr(0, 40) + "...\" is " + std::to_string(route.size()) +
                                    " bytes long; a route is at most 255 bytes");
    std::string text;
    const ProtoMessage* proto = client_ ? client_->find(route) : nullptr;
    try {
        text = proto ? client_->encode(*proto, body) : body.dump();
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("the message for " + route + " does not fit its proto: " + e.what());
    } catch (const Json::exception& e) {
        throw std::invalid_argument(std::string("the message for ") + route + " cannot be written as JSON: " + e.what());
    }
    if (text.size() > kMaxBody - kMaxMessageHead)
        throw std::invalid_argument("the message for " + route + " is " + std::to_string(text.size()) +
                                    " bytes long; a package holds at most " + std::to_string(kMaxBody - kMaxMessageHead));
    return text;
}

Bytes SessionCodec::package(MessageType type, std::uint32_t id, const std::string& route, const std::string& body) const {
    Bytes m = encodeMessage({type, id, route, body}, &dictionary_);
    return encodePackage(PackageType::Data, std::string_view(reinterpret_cast<const char*>(m.data()), m.size()));
}

Bytes SessionCodec::encode(MessageType type, std::uint32_t id, const std::string& route, const Json& body) const {
    return package(type, id, route, encodeBody(route, body));
}

bool SessionCodec::decodeBody(const std::string& route, std::string_view bytes, Json& out, std::string& error) const {
    if (const ProtoMessage* proto = server_ ? server_->find(route) : nullptr) {
        if (server_->decode(*proto, bytes, out, error)) return true;
        error = "a body on " + route + " that its proto cannot read: " + error;
        return false;
    }
    if (bytes.empty()) {
        out = Json::object();
        return true;
    }
    out = Json::parse(bytes, nullptr, false);
    if (out.is_discarded()) {
        error = "a message body that is not JSON";
        return false;
    }
    return true;
}

}  // namespace hm::pomelo
