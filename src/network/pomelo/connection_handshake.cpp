// The server's handshake reply on a connection: refused or unreadable, it ends the connection;
// accepted, the connection takes the codec the terms agree on, acknowledges, starts its heartbeat
// and hands the server's user data to the handshake callback.
#include "network/pomelo/connection.h"

#include "network/pomelo/client_guard.h"

namespace hm::pomelo {

void Connection::handshake(const Package& p) {
    HandshakeReply reply = parseHandshake(p.body);
    if (!reply.error.empty()) return protocolError(reply.error);
    if (reply.code != 200)  // a refusal: the client closes, whether or not the server does
        return drop("the server refused the handshake with code " + std::to_string(reply.code), true);
    auto codec = owner_.terms_.agree(where_, reply);
    std::function<void(const Json&)> cb;
    {
        std::lock_guard lock(mutex_);
        codec_ = std::move(codec);
        cb.swap(onHandshake_);  // left empty: the handshake is no longer awaited
    }
    send(encodePackage(PackageType::HandshakeAck));
    heartbeat_ = std::chrono::milliseconds(reply.heartbeatMs);
    if (heartbeat_.count() > 0) {
        beat();
        armSilence();
    }
    if (cb) guarded("the handshake callback", [&] { cb(reply.user); });
}

}  // namespace hm::pomelo
