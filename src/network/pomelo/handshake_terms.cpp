/*
 * Keeps, per server, the dictionary, protos and versions that the last accepted handshake left in
 * force. versionsFor turns an entry into the versions the next request names; agree merges a reply
 * into the entry and builds the connection's codec from the result. Both share agreed_ under
 * mutex_.
 */
#include "network/pomelo/handshake_terms.h"

#include "network/pomelo/client_guard.h"
#include "platform/system/log.h"

namespace hm::pomelo {

HandshakeTerms::Json HandshakeTerms::versionsFor(const std::string& where) const {
    Json sys = Json::object();
    std::lock_guard lock(mutex_);
    if (auto it = agreed_.find(where); it != agreed_.end()) {
        // A version is named only while the dictionary it belongs to is held, since the server may
        // then leave the dictionary out.
        if (it->second.hasDictionary && !it->second.dictVersion.is_null()) sys["dictVersion"] = it->second.dictVersion;
        if (it->second.serverProtos && !it->second.protoVersion.is_null()) sys["protoVersion"] = it->second.protoVersion;
    }
    return sys;
}

std::shared_ptr<const SessionCodec> HandshakeTerms::agree(const std::string& where, HandshakeReply& reply) {
    Agreed a;
    {
        std::lock_guard lock(mutex_);
        // A server met for the first time gets an empty entry. The merge works on this copy, so
        // parsing protos does not hold the lock.
        a = agreed_[where];
    }
    std::string kept;
    if (reply.hasDictionary) {
        a.hasDictionary = true;
        a.dictionary = std::move(reply.dictionary);
        a.dictVersion = reply.dictVersion;
    } else if (reply.useDict && a.hasDictionary) {
        kept = "the route dictionary";
    } else if (!reply.useDict) {
        // Drops the dictionary with its version and carries the protos over, which are settled
        // separately below.
        a = {Json(), false, {}, a.protoVersion, a.serverProtos, a.clientProtos};
    }
    if (reply.protos.is_object()) {
        auto side = [&](const char* key) {
            auto it = reply.protos.find(key);
            return ProtoSet::parse(it == reply.protos.end() ? Json() : *it);
        };
        a.serverProtos = side("server");
        a.clientProtos = side("client");
        auto v = reply.protos.find("version");
        a.protoVersion = v != reply.protos.end() && (v->is_string() || v->is_number()) ? *v : Json();
    } else if (reply.useProto && a.serverProtos) {
        kept += kept.empty() ? "the protos" : " and the protos";
    } else if (!reply.useProto) {
        a.serverProtos = a.clientProtos = nullptr;
        // Becomes a JSON null, which versionsFor leaves out.
        a.protoVersion = nullptr;
    }
    if (!kept.empty()) Log::info(kLog + ("the handshake with " + where + " keeps " + kept + " it holds"));
    auto codec = std::make_shared<const SessionCodec>(a.hasDictionary ? a.dictionary : RouteDictionary{},
                                                      a.serverProtos, a.clientProtos);
    std::lock_guard lock(mutex_);
    agreed_[where] = std::move(a);
    return codec;
}

}  // namespace hm::pomelo
