// What one connection's handshake agreed on for messages: the route dictionary and the protos of
// both directions, and the one place where message bodies are turned into bytes for the server
// (protobuf on a route with a client proto, JSON text otherwise) and back into bodies. A package
// to send is built in one buffer, the body written straight into it. Encoding runs on the
// caller's thread, so that what cannot be sent is the caller's error; decoding gives an error
// text, never an exception.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "network/pomelo/codec.h"
#include "network/pomelo/json_body.h"
#include "network/pomelo/protobuf.h"

namespace hm::pomelo {

class SessionCodec {
public:
    using Json = nlohmann::json;

    SessionCodec() = default;
    // `server` decodes what the server sends, `client` encodes what the client sends; either may
    // be null.
    SessionCodec(RouteDictionary dictionary, std::shared_ptr<const ProtoSet> server = nullptr,
                 std::shared_ptr<const ProtoSet> client = nullptr)
        : dictionary_(std::move(dictionary)), server_(std::move(server)), client_(std::move(client)) {}

    const RouteDictionary& dictionary() const { return dictionary_; }

    // A whole data package for a request (id 1 ... 2^31-1) or a notify (id 0). Throws
    // std::invalid_argument when the route is too long to send uncompressed, or the body cannot
    // be encoded (a value nested deeper than 1024 levels among them) or does not fit into a
    // package.
    Bytes encode(MessageType type, std::uint32_t id, const std::string& route, const Json& body) const;
    // The same for a body read from JSON text (the module's): on a route without a client proto
    // its text goes into the package as it was read, and no value is built for it.
    Bytes encode(MessageType type, std::uint32_t id, const std::string& route, const JsonBody& body) const;

    // The same package in two steps, so that a request takes its id only once its body is known
    // to be sendable: the body behind room for the largest head, then the head in front of it.
    // A package holds its real head and the body, up to kMaxBody bytes: finish() throws
    // std::invalid_argument when the head for this id leaves too little room, and may be called
    // again with another id.
    struct Draft {
        Bytes bytes;
        std::size_t start = 0;  // where the package begins, once finished
    };
    Draft draft(const std::string& route, const Json& body) const;  // throws as encode does
    Draft draft(const std::string& route, const JsonBody& body) const;
    void finish(Draft& d, MessageType type, std::uint32_t id, const std::string& route) const;

    // The body of a response (by the route of its request) or of a push.
    bool decodeBody(const std::string& route, std::string_view bytes, JsonBody& out, std::string& error) const;

private:
    // A body to write: a value, or a body whose text is used when it holds one.
    struct BodyRef {
        const Json* value = nullptr;
        const JsonBody* body = nullptr;
    };
    void checkRoute(const std::string& route) const;
    void writeBody(Bytes& out, const std::string& route, BodyRef body, std::size_t room) const;
    Bytes encodeBody(MessageType type, std::uint32_t id, const std::string& route, BodyRef body) const;
    Draft draftBody(const std::string& route, BodyRef body) const;

    RouteDictionary dictionary_;
    std::shared_ptr<const ProtoSet> server_, client_;
};

}  // namespace hm::pomelo
