// The connect attempt of a connection: the TCP connect against its time-out, on the client
// thread, and the outcome raised there (connected, timeout or error) before on-connected runs.
#include "network/pomelo/connection.h"

#include "network/pomelo/client_guard.h"
#include "platform/system/log.h"

namespace hm::pomelo {

using asio::ip::tcp;
using State = PomeloClient::State;

// The timer and the connect race, and the phase, read under the phase lock, decides: the handler
// that first finds it Connecting settles the outcome. With a time-out of 5000 ms and a connect
// done after 200, connected() moves the phase on and cancels the timer.
void Connection::open(const asio::ip::address_v4& address, int port, int timeoutMs, std::function<void()> onConnected,
                      std::function<void()> finish) {
    auto self = shared_from_this();
    onThread([self, address, port, onConnected = std::move(onConnected), finish, timeoutMs]() mutable {
        if (self->closed()) return finish();
        self->connectTimer_.expires_after(std::chrono::milliseconds(timeoutMs));
        self->connectTimer_.async_wait([self, finish, timeoutMs](const asio::error_code& ec) {
            if (ec) return;
            std::unique_lock lock(self->phaseLock_);
            // Cancelling cannot recall a wait that has already expired: its handler still comes
            // without an error, and this check keeps a settled attempt from being reported as a
            // timeout.
            if (self->phase_ != Phase::Connecting) return;
            self->phase_ = Phase::Closed;
            self->closeSocket();
            std::string cause = "no connection to " + self->where_ + " within " + std::to_string(timeoutMs) + " ms";
            Log::error(kLog + cause);
            self->owner_.setCause(cause);
            self->owner_.raise(State::Timeout);
            lock.unlock();
            finish();
        });
        self->socket_.async_connect(tcp::endpoint(address, static_cast<unsigned short>(port)),
                                    [self, onConnected, finish](const asio::error_code& ec) {
                                        std::unique_lock lock(self->phaseLock_);
                                        // The time-out or a close came first; closing the socket
                                        // aborts the connect, which ends up here whatever its
                                        // error code.
                                        if (self->phase_ != Phase::Connecting) {
                                            lock.unlock();
                                            return finish();
                                        }
                                        bool open = self->connected(ec, onConnected);
                                        // Released before finish, so a disconnect waiting for
                                        // on-connected need not wait for finish too.
                                        lock.unlock();
                                        finish();
                                        // on-connected may have disconnected already; the read
                                        // then fails on the closed socket, and drop() returns
                                        // quietly because the phase is Closed.
                                        if (open) self->read();
                                    });
    });
}

// Under the phase lock, with the attempt still connecting. Returns whether the connection is open.
bool Connection::connected(const asio::error_code& ec, const std::function<void()>& onConnected) {
    connectTimer_.cancel();
    if (ec) {
        phase_ = Phase::Closed;
        closeSocket();
        std::string cause = "the connection to " + where_ + " failed: " + ec.message();
        Log::error(kLog + cause);
        owner_.setCause(cause);
        owner_.raise(State::Error);
        return false;
    }
    asio::error_code nd;
    // Small packages go out without waiting to be merged; if the option cannot be set, the
    // connection carries on without it.
    socket_.set_option(tcp::no_delay(true), nd);
    phase_ = Phase::Open;
    owner_.raise(State::Connected);
    if (onConnected) {
        PomeloClient::Working working(owner_);
        guarded("the on-connected callback", onConnected);
    }
    return true;
}

}  // namespace hm::pomelo
