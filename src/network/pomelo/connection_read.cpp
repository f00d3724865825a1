// The read loop of a connection: bytes from the socket cut into packages, each handled in turn
// (the handshake reply, data, a kick; heartbeats only keep the connection alive), responses
// matched to their requests by id and decoded by the request's route, pushes given to their
// route's subscribers.
#include "network/pomelo/connection.h"

#include "network/pomelo/client_guard.h"
#include "platform/system/log.h"

namespace hm::pomelo {

void Connection::read() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(buffer_), [self](const asio::error_code& ec, std::size_t n) {
        if (ec) {
            if (ec == asio::error::eof) return self->drop("the server closed the connection", false);
            return self->drop("a receive error: " + ec.message(), true);
        }
        self->armSilence();
        self->reader_.feed(self->buffer_.data(), n);
        while (auto p = self->reader_.next()) {
            PomeloClient::Working working(self->owner_);
            self->handle(*p);
            if (self->closed()) return;
        }
        if (!self->reader_.error().empty()) return self->protocolError(self->reader_.error());
        self->read();
    });
}

void Connection::handle(const Package& p) {
    switch (p.type) {
        case PackageType::Handshake: return handshake(p);
        case PackageType::Data: return data(p);
        case PackageType::Kick: {
            std::string reason = parseKick(p.body);
            return drop(reason.empty() ? "kicked by the server" : "kicked by the server: " + reason, false);
        }
        default: return;  // heartbeats only keep the connection alive
    }
}

void Connection::data(const Package& p) {
    auto codec = this->codec();
    Decoded d = decodeMessage(p.body, &codec->dictionary());
    if (!d.message) return protocolError(d.error);
    const Message& m = *d.message;
    std::string error;
    JsonBody body;
    if (m.type == MessageType::Response) {
        Pending pending;
        bool awaited = false;
        {
            std::lock_guard lock(mutex_);
            auto it = pending_.find(m.id);
            if (it != pending_.end()) {
                pending = std::move(it->second);
                pending_.erase(it);
                awaited = true;
            }
        }
        // A duplicate or stray response has no request, so no route to decode its body by: its
        // body is left unread, whatever it holds.
        if (!awaited) {
            Log::error(kLog + ("a response to an unknown request id " + std::to_string(m.id)));
            return;
        }
        if (!codec->decodeBody(pending.route, m.body, body, error)) return protocolError(error);
        if (pending.callback) guarded("a response callback", [&] { pending.callback(body); });
    } else if (m.type == MessageType::Push) {
        if (!codec->decodeBody(m.route, m.body, body, error)) return protocolError(error);
        std::vector<PomeloClient::BodyCallback> subs;
        {
            std::lock_guard lock(mutex_);
            auto it = subscribers_.find(m.route);
            if (it != subscribers_.end()) subs = it->second;
        }
        for (auto& s : subs) guarded("a push callback", [&] { s(body); });
    } else {
        protocolError("a request or notify from the server");
    }
}

}  // namespace hm::pomelo
