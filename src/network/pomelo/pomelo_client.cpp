#include "network/pomelo/pomelo_client.h"

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>

#include "network/pomelo/codec.h"
#include "platform/system/log.h"

namespace hm::pomelo {

using Json = nlohmann::json;
using asio::ip::tcp;

// One TCP connection with its own io context and client thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(PomeloClient& owner)
        : owner_(owner),
          socket_(io_),
          connectTimer_(io_),
          heartbeatTimer_(io_),
          silenceTimer_(io_),
          reader_(owner.maxPackageBytes) {}

    PomeloClient& owner_;
    asio::io_context io_;
    tcp::socket socket_;
    asio::steady_timer connectTimer_, heartbeatTimer_, silenceTimer_;
    std::atomic<std::thread::id> ioThread_{};

    // Guarded by mutex_: the tables of this connection.
    std::mutex mutex_;
    std::map<std::uint32_t, std::function<void(const Json&)>> pending_;
    std::map<std::string, std::vector<std::function<void(const Json&)>>> subscribers_;
    std::function<void(const Json&)> onHandshake_;

    std::atomic<bool> open_{false};
    std::atomic<bool> closed_{false};
    std::atomic<bool> finished_{false};  // the client thread has returned

    // The client thread only.
    PackageReader reader_;
    RouteDictionary dictionary_;
    int heartbeatSeconds_ = 0;
    std::deque<Bytes> writes_;
    std::array<std::uint8_t, 65536> buffer_{};

    bool onIoThread() const { return std::this_thread::get_id() == ioThread_.load(); }

    void dropTables() {
        std::lock_guard lock(mutex_);
        pending_.clear();
        subscribers_.clear();
        onHandshake_ = nullptr;
    }

    void closeSocket() {
        asio::error_code ec;
        connectTimer_.cancel();
        heartbeatTimer_.cancel();
        silenceTimer_.cancel();
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

    // The server sent what the protocol does not allow: the connection ends like a drop.
    void protocolError(const std::string& what) {
        if (closed_) return;
        Log::error("game server session: protocol error: " + what + "; the connection is closed");
        drop();
    }

    // The server closed, kicked, went silent or the socket failed: on the client thread.
    void drop() {
        if (closed_.exchange(true)) return;
        open_ = false;
        dropTables();
        closeSocket();
        owner_.raise(PomeloClient::State::Disconnected);
    }

    void send(Bytes bytes) {
        bool idle = writes_.empty();
        writes_.push_back(std::move(bytes));
        if (idle) writeNext();
    }

    void writeNext() {
        if (writes_.empty() || closed_) return;
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(writes_.front()), [self](const asio::error_code& ec, std::size_t) {
            if (ec) return self->drop();
            self->writes_.pop_front();
            self->writeNext();
        });
    }

    // Runs on the client thread (at once when called there): serialises every use of the socket.
    template <class F>
    void onThread(F&& f) {
        asio::dispatch(io_, std::forward<F>(f));
    }

    void armSilence() {
        if (heartbeatSeconds_ <= 0) return;
        auto self = shared_from_this();
        silenceTimer_.expires_after(std::chrono::seconds(2 * heartbeatSeconds_));
        silenceTimer_.async_wait([self](const asio::error_code& ec) {
            if (!ec) self->drop();  // nothing from the server for twice the interval
        });
    }

    void beat() {
        auto self = shared_from_this();
        heartbeatTimer_.expires_after(std::chrono::seconds(heartbeatSeconds_));
        heartbeatTimer_.async_wait([self](const asio::error_code& ec) {
            if (ec || self->closed_) return;
            if (!self->owner_.heartbeatsPaused) self->send(encodePackage(PackageType::Heartbeat));
            self->beat();
        });
    }

    void read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(buffer_), [self](const asio::error_code& ec, std::size_t n) {
            if (ec) return self->drop();
            self->armSilence();
            self->reader_.feed(self->buffer_.data(), n);
            while (auto p = self->reader_.next()) {
                self->handle(*p);
                if (self->closed_) return;
            }
            if (!self->reader_.error().empty()) return self->protocolError(self->reader_.error());
            self->read();
        });
    }

    // The JSON of a body, or none (after ending the connection) when it is not JSON.
    std::optional<Json> body(const std::string& text) {
        if (text.empty()) return Json::object();
        auto j = Json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            protocolError("a message body that is not JSON");
            return std::nullopt;
        }
        return j;
    }

    void handle(const Package& p) {
        switch (p.type) {
            case PackageType::Handshake: {
                HandshakeReply reply = parseHandshake(p.body);
                if (reply.code != 200) return;  // refused: the server closes
                dictionary_ = reply.dictionary;
                send(encodePackage(PackageType::HandshakeAck));
                if (reply.heartbeat) {
                    heartbeatSeconds_ = *reply.heartbeat;
                    beat();
                    armSilence();
                }
                std::function<void(const Json&)> cb;
                {
                    std::lock_guard lock(mutex_);
                    cb = std::move(onHandshake_);
                }
                if (cb) cb(reply.user);
                return;
            }
            case PackageType::Data: {
                Decoded d = decodeMessage(p.body, &dictionary_);
                if (!d.message) return protocolError(d.error);
                const Message& m = *d.message;
                if (m.type == MessageType::Response) {
                    auto b = body(m.body);
                    if (!b) return;
                    std::function<void(const Json&)> cb;
                    {
                        std::lock_guard lock(mutex_);
                        auto it = pending_.find(m.id);
                        if (it != pending_.end()) {
                            cb = std::move(it->second);
                            pending_.erase(it);
                        }
                    }
                    if (cb)
                        cb(*b);
                    else
                        Log::error("game server session: a response to an unknown request id " + std::to_string(m.id));
                } else if (m.type == MessageType::Push) {
                    auto b = body(m.body);
                    if (!b) return;
                    std::vector<std::function<void(const Json&)>> subs;
                    {
                        std::lock_guard lock(mutex_);
                        auto it = subscribers_.find(m.route);
                        if (it != subscribers_.end()) subs = it->second;
                    }
                    for (auto& s : subs) s(*b);
                } else {
                    protocolError("a request or notify from the server");
                }
                return;
            }
            case PackageType::Kick: drop(); return;
            default: return;  // heartbeats only keep the connection alive
        }
    }
};

PomeloClient::PomeloClient() = default;

PomeloClient::~PomeloClient() {
    if (auto c = current()) {
        c->closed_ = true;
        c->open_ = false;
        c->onThread([c] { c->closeSocket(); });
    }
    reap(true);
}

void PomeloClient::reap(bool all) {
    std::vector<Worker> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            bool self = it->thread.get_id() == std::this_thread::get_id();
            if (!self && (all || it->connection->finished_)) {
                done.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : done) {
        w.thread.join();
        // Work posted after the thread returned holds the connection: run it out here.
        w.connection->io_.restart();
        w.connection->io_.poll();
    }
    if (all) {
        // A client destroyed from its own client thread: that thread is let go.
        std::lock_guard lock(mutex_);
        for (auto& w : workers_) w.thread.detach();
        workers_.clear();
    }
}

std::shared_ptr<Connection> PomeloClient::current() const {
    std::lock_guard lock(mutex_);
    return connection_;
}

void PomeloClient::onStateChanged(std::function<void(State)> handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

void PomeloClient::raise(State s) {
    state_ = s;
    std::vector<std::function<void(State)>> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    for (auto& h : handlers) h(s);
}

void PomeloClient::initialise(const std::string& host, int port, std::function<void()> onConnected) {
    raise(State::Connecting);
    asio::error_code ec;
    asio::ip::address_v4 address = asio::ip::make_address_v4(host, ec);
    if (ec || port <= 0 || port > 65535) {
        raise(State::Error);
        return;
    }
    auto conn = std::make_shared<Connection>(*this);
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(connection_);
        connection_ = conn;
    }
    if (old && !old->closed_.exchange(true)) {  // left open: close it quietly
        old->open_ = false;
        old->dropTables();
        old->onThread([old] { old->closeSocket(); });
    }

    struct Attempt {
        std::mutex m;
        std::condition_variable cv;
        bool over = false;
    };
    auto attempt = std::make_shared<Attempt>();
    auto finish = [attempt] {
        std::lock_guard lock(attempt->m);
        attempt->over = true;
        attempt->cv.notify_all();
    };
    const int timeoutMs = connectTimeoutMs;
    conn->onThread([conn, address, port, onConnected = std::move(onConnected), finish, timeoutMs]() mutable {
        conn->connectTimer_.expires_after(std::chrono::milliseconds(timeoutMs));
        conn->connectTimer_.async_wait([conn, finish](const asio::error_code& ec) {
            if (ec || conn->open_ || conn->closed_) return;
            conn->closed_ = true;
            conn->closeSocket();
            conn->owner_.raise(State::Timeout);
            finish();
        });
        conn->socket_.async_connect(tcp::endpoint(address, static_cast<unsigned short>(port)),
                                    [conn, onConnected, finish](const asio::error_code& ec) {
                                        if (conn->closed_) return finish();
                                        conn->connectTimer_.cancel();
                                        if (ec) {
                                            conn->closed_ = true;
                                            conn->closeSocket();
                                            conn->owner_.raise(State::Error);
                                            return finish();
                                        }
                                        asio::error_code nd;
                                        conn->socket_.set_option(tcp::no_delay(true), nd);
                                        conn->open_ = true;
                                        conn->owner_.raise(State::Connected);
                                        if (onConnected) onConnected();
                                        finish();
                                        conn->read();
                                    });
    });
    reap(false);
    {
        std::lock_guard lock(mutex_);
        workers_.push_back({std::thread([conn] {
                                conn->ioThread_ = std::this_thread::get_id();
                                conn->io_.run();
                                conn->finished_ = true;
                            }),
                            conn});
    }
    std::unique_lock lock(attempt->m);
    attempt->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs + 200), [&] { return attempt->over; });
}

void PomeloClient::connect(std::function<void(const Json& user)> onHandshake) {
    auto c = current();
    if (!c) throw std::logic_error("PomeloClient.connect: the client has not been initialised");
    {
        std::lock_guard lock(c->mutex_);
        c->onHandshake_ = std::move(onHandshake);
    }
    std::string type = clientType;
    c->onThread([c, type] {
        if (!c->closed_) c->send(encodePackage(PackageType::Handshake, handshakeRequest(type)));
    });
}

void PomeloClient::request(const std::string& route, const Json& body, std::function<void(const Json&)> onResponse) {
    auto c = current();
    if (!c) throw std::logic_error("PomeloClient.request: the client has not been initialised");
    std::uint32_t id = ++nextId_;
    if (id > kMaxRequestId) id = nextId_ = 1;
    {
        std::lock_guard lock(c->mutex_);
        if (c->closed_) return;
        c->pending_[id] = std::move(onResponse);
    }
    std::string text = body.dump();
    c->onThread([c, id, route, text] {
        if (c->closed_) return;
        c->send(encodePackage(PackageType::Data, [&] {
            Bytes m = encodeMessage({MessageType::Request, id, route, text}, &c->dictionary_);
            return std::string(m.begin(), m.end());
        }()));
    });
}

void PomeloClient::notify(const std::string& route, const Json& body) {
    auto c = current();
    if (!c) throw std::logic_error("PomeloClient.notify: the client has not been initialised");
    std::string text = body.dump();
    c->onThread([c, route, text] {
        if (c->closed_) return;
        Bytes m = encodeMessage({MessageType::Notify, 0, route, text}, &c->dictionary_);
        c->send(encodePackage(PackageType::Data, std::string(m.begin(), m.end())));
    });
}

void PomeloClient::subscribe(const std::string& route, std::function<void(const Json&)> onPush) {
    auto c = current();
    if (!c) throw std::logic_error("PomeloClient.subscribe: the client has not been initialised");
    std::lock_guard lock(c->mutex_);
    if (!c->closed_) c->subscribers_[route].push_back(std::move(onPush));
}

void PomeloClient::disconnect() {
    if (auto c = current(); c && c->open_.exchange(false)) {
        c->closed_ = true;
        c->dropTables();
        if (c->onIoThread())
            c->closeSocket();
        else
            c->onThread([c] { c->closeSocket(); });
    }
    raise(State::Disconnected);
}

}  // namespace hm::pomelo
