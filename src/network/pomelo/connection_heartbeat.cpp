// The heartbeat of a connection, at the interval the handshake agreed on: a beat sent each
// interval (unless the client pauses them), and silence from the server for twice the interval
// ends the connection. Anything received moves the silence deadline on.
#include "network/pomelo/connection.h"

namespace hm::pomelo {

void Connection::armSilence() {
    if (heartbeat_.count() <= 0) return;
    auto self = shared_from_this();
    silenceTimer_.expires_after(2 * heartbeat_);
    silenceTimer_.async_wait([self](const asio::error_code& ec) {
        // A wait that had already expired when the timer was moved on still completes
        // without an error: only a deadline really passed counts.
        if (ec || self->silenceTimer_.expiry() > asio::steady_timer::clock_type::now()) return;
        self->drop("nothing from the server for " + std::to_string(2 * self->heartbeat_.count()) +
                       " ms, twice its heartbeat interval of " + std::to_string(self->heartbeat_.count()) + " ms",
                   false);
    });
}

void Connection::beat() {
    auto self = shared_from_this();
    heartbeatTimer_.expires_after(heartbeat_);
    heartbeatTimer_.async_wait([self](const asio::error_code& ec) {
        if (ec || self->closed()) return;
        if (!self->owner_.heartbeatsPaused) self->send(encodePackage(PackageType::Heartbeat));
        self->beat();
    });
}

}  // namespace hm::pomelo
