/*
 * Runs one connection's event loop and looks after its sends, its tables and the ways it can end.
 * Calls from other threads are dispatched to the io context, so socket, timers and write queue are
 * used from its handlers, while the tables sit behind a mutex. The phase settles competing closes:
 * whichever path first swaps in Closed does the clean-up, and a later one that tests the swap
 * returns quietly. An end met on the client thread also raises Disconnected; one asked for by the
 * owner raises nothing here.
 */
#include "network/pomelo/connection.h"

#include "network/pomelo/client_guard.h"
#include "platform/system/log.h"

namespace hm::pomelo {

using asio::ip::tcp;

Connection::Connection(PomeloClient& owner, std::string where)
    : owner_(owner),
      where_(std::move(where)),
      socket_(io_),
      connectTimer_(io_),
      heartbeatTimer_(io_),
      silenceTimer_(io_),
      codec_(std::make_shared<SessionCodec>()),
      reader_(owner.maxPackageBytes) {}

void Connection::run() {
    ioThread_ = std::this_thread::get_id();
    // Every handler guards the callbacks it runs; this is the last line.
    for (;;) {
        // An exception from a handler leaves run() without stopping the context, so the loop calls
        // it again and the remaining work goes on; a normal return ends the loop.
        try {
            io_.run();
            break;
        } catch (const std::exception& e) {
            Log::error(std::string(kLog) + "an error on the client thread: " + e.what());
        } catch (...) {
            Log::error(std::string(kLog) + "an unknown error on the client thread");
        }
    }
    finished_ = true;
}

void Connection::drain() {
    // Once run() has returned for want of work the context counts as stopped, and poll() would do
    // nothing without this restart.
    io_.restart();
    io_.poll();
}

void Connection::abandon() {
    phase_ = Phase::Closed;
    auto self = shared_from_this();
    onThread([self] { self->closeSocket(); });
}

void Connection::replace() {
    if (phase_.exchange(Phase::Closed) == Phase::Closed) return;
    dropTables();  // left open: closed quietly
    auto self = shared_from_this();
    onThread([self] { self->closeSocket(); });
}

void Connection::closeByClient() {
    std::lock_guard lock(phaseLock_);
    if (phase_.exchange(Phase::Closed) == Phase::Closed) return;
    owner_.setCause("disconnected by the client");
    dropTables();
    if (onIoThread()) {
        closeSocket();
    } else {
        auto self = shared_from_this();
        onThread([self] { self->closeSocket(); });
    }
}

std::shared_ptr<const SessionCodec> Connection::codec() {
    std::lock_guard lock(mutex_);
    return codec_;
}

void Connection::expectHandshake(std::function<void(const Json&)> onHandshake) {
    std::lock_guard lock(mutex_);
    onHandshake_ = std::move(onHandshake);
}

bool Connection::awaitResponse(std::uint32_t id, const std::string& route, PomeloClient::BodyCallback onResponse) {
    std::lock_guard lock(mutex_);
    // Checked under the mutex: drop, replace and closeByClient mark the phase before they clear
    // the tables under this same mutex, so an entry is either refused here or cleared there.
    if (closed()) return false;
    pending_[id] = {route, std::move(onResponse)};
    return true;
}

void Connection::subscribe(const std::string& route, PomeloClient::BodyCallback onPush) {
    std::lock_guard lock(mutex_);
    if (!closed()) subscribers_[route].push_back(std::move(onPush));
}

bool Connection::awaitingAnswers() {
    std::lock_guard lock(mutex_);
    return !pending_.empty() || static_cast<bool>(onHandshake_);
}

void Connection::dropTables() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    subscribers_.clear();
    onHandshake_ = nullptr;
}

void Connection::closeSocket() {
    asio::error_code ec;
    connectTimer_.cancel();
    heartbeatTimer_.cancel();
    silenceTimer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
}

void Connection::drop(const std::string& cause, bool fault) {
    if (phase_.exchange(Phase::Closed) == Phase::Closed) return;
    std::string line = std::string(kLog) + cause + "; the connection is closed";
    if (fault)
        Log::error(line);
    else
        Log::info(line);
    owner_.setCause(cause);
    // Callbacks still pending are discarded, not called with an error; the owner learns of the end
    // from the raise below.
    dropTables();
    closeSocket();
    owner_.raise(PomeloClient::State::Disconnected);
}

void Connection::post(Bytes bytes, std::size_t start) {
    auto self = shared_from_this();
    onThread([self, bytes = std::move(bytes), start]() mutable {
        if (!self->closed()) self->send(std::move(bytes), start);
    });
}

void Connection::send(Bytes bytes, std::size_t start) {
    // The front entry stays queued until its write completes, so an empty queue means no write is
    // in flight. A second async_write started meanwhile could mix the bytes of two packages; three
    // quick sends start one write, and each completion starts the next.
    bool idle = writes_.empty();
    writes_.push_back({std::move(bytes), start});
    if (idle) writeNext();
}

void Connection::writeNext() {
    if (writes_.empty() || closed()) return;
    auto self = shared_from_this();
    const Write& w = writes_.front();
    asio::async_write(socket_, asio::buffer(w.bytes.data() + w.start, w.bytes.size() - w.start),
                      [self](const asio::error_code& ec, std::size_t) {
                          if (ec) return self->drop("a send error: " + ec.message(), true);
                          self->writes_.pop_front();
                          self->writeNext();
                      });
}

}  // namespace hm::pomelo
