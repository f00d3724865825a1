// What the handshakes with each server ("host:port") agreed on, kept with its versions: the next
// handshake with that server names the versions, and when the server answers that they are still
// current it need not send the route dictionary or the protos again. Safe to use from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "network/pomelo/codec.h"
#include "network/pomelo/protobuf.h"
#include "network/pomelo/session_codec.h"

namespace hm::pomelo {

class HandshakeTerms {
public:
    using Json = nlohmann::json;

    // The "sys" versions of the next handshake request with a server: {} when none is held.
    Json versionsFor(const std::string& where) const;
    // Takes what an accepted reply sent, or keeps what is held where the reply says it still
    // holds, and returns the codec of the connection that the reply opens.
    std::shared_ptr<const SessionCodec> agree(const std::string& where, HandshakeReply& reply);

private:
    struct Agreed {
        Json dictVersion;  // null: the server gave none, so it is not named
        bool hasDictionary = false;
        RouteDictionary dictionary;
        Json protoVersion;
        std::shared_ptr<const ProtoSet> serverProtos, clientProtos;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Agreed> agreed_;
};

}  // namespace hm::pomelo
