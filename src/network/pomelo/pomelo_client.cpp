#include "network/pomelo/pomelo_client.h"

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>

#include "network/pomelo/codec.h"
#include "network/pomelo/session_codec.h"
#include "platform/system/log.h"

namespace hm::pomelo {

using Json = nlohmann::json;
using asio::ip::tcp;

namespace {

const char* kLog = "game server session: ";

// Runs a callback of the client's user; whatever it throws is logged, never let through to the
// client thread.
template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::error(std::string(kLog) + what + " failed: " + e.what());
    } catch (...) {
        Log::error(std::string(kLog) + what + " failed with something that is not a standard exception");
    }
}

}  // namespace

// One TCP connection with its own io context and client thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Connecting until the TCP attempt succeeds (Open) or ends; Closed once, for good.
    enum class Phase { Connecting, Open, Closed };

    Connection(PomeloClient& owner, std::string where)
        : owner_(owner),
          where_(std::move(where)),
          socket_(io_),
          connectTimer_(io_),
          heartbeatTimer_(io_),
          silenceTimer_(io_),
          codec_(std::make_shared<SessionCodec>()),
          reader_(owner.maxPackageBytes) {}

    PomeloClient& owner_;
    const std::string where_;  // "host:port"
    asio::io_context io_;
    tcp::socket socket_;
    asio::steady_timer connectTimer_, heartbeatTimer_, silenceTimer_;
    std::atomic<std::thread::id> ioThread_{};
    std::atomic<Phase> phase_{Phase::Connecting};
    // Held while the attempt's outcome is raised and on-connected runs, and by a disconnect
    // while it closes: a disconnect is never raised in the middle of on-connected. Recursive, as
    // on-connected may itself disconnect.
    std::recursive_mutex phaseLock_;

    // Guarded by mutex_: the tables of this connection and what its handshake agreed on.
    struct Pending {
        std::string route;  // a response is decoded by the route of its request
        PomeloClient::BodyCallback callback;
    };
    std::mutex mutex_;
    std::map<std::uint32_t, Pending> pending_;
    std::map<std::string, std::vector<PomeloClient::BodyCallback>> subscribers_;
    std::function<void(const Json&)> onHandshake_;
    std::shared_ptr<const SessionCodec> codec_;

    std::atomic<bool> finished_{false};  // the client thread has returned

    // The client thread only.
    PackageReader reader_;
    std::chrono::milliseconds heartbeat_{0};
    struct Write {
        Bytes bytes;
        std::size_t start;  // where the package begins in the buffer it was built in
    };
    std::deque<Write> writes_;
    std::array<std::uint8_t, 65536> buffer_{};

    bool onIoThread() const { return std::this_thread::get_id() == ioThread_.load(); }
    bool closed() const { return phase_.load() == Phase::Closed; }

    std::shared_ptr<const SessionCodec> codec() {
        std::lock_guard lock(mutex_);
        return codec_;
    }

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

    // The connection ends on the client thread: the server closed, kicked, went silent, broke
    // the protocol, or the socket failed. One log line says why.
    void drop(const std::string& cause, bool fault) {
        if (phase_.exchange(Phase::Closed) == Phase::Closed) return;
        std::string line = std::string(kLog) + cause + "; the connection is closed";
        if (fault)
            Log::error(line);
        else
            Log::info(line);
        owner_.setCause(cause);
        dropTables();
        closeSocket();
        owner_.raise(PomeloClient::State::Disconnected);
    }

    // The server sent what the protocol does not allow.
    void protocolError(const std::string& what) { drop("protocol error: " + what, true); }

    void send(Bytes bytes, std::size_t start = 0) {
        bool idle = writes_.empty();
        writes_.push_back({std::move(bytes), start});
        if (idle) writeNext();
    }

    void writeNext() {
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

    // Runs on the client thread (at once when called there): serialises every use of the socket.
    template <class F>
    void onThread(F&& f) {
        asio::dispatch(io_, std::forward<F>(f));
    }

    void armSilence() {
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

    void beat() {
        auto self = shared_from_this();
        heartbeatTimer_.expires_after(heartbeat_);
        heartbeatTimer_.async_wait([self](const asio::error_code& ec) {
            if (ec || self->closed()) return;
            if (!self->owner_.heartbeatsPaused) self->send(encodePackage(PackageType::Heartbeat));
            self->beat();
        });
    }

    void read() {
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

    void handshake(const Package& p) {
        HandshakeReply reply = parseHandshake(p.body);
        if (!reply.error.empty()) return protocolError(reply.error);
        if (reply.code != 200)  // a refusal: the client closes, whether or not the server does
            return drop("the server refused the handshake with code " + std::to_string(reply.code), true);
        auto codec = agree(reply);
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

    // What this handshake agreed on: what the server sent, or what was kept from the last
    // handshake with it when the server says it is still the same.
    std::shared_ptr<const SessionCodec> agree(HandshakeReply& reply) {
        PomeloClient::Agreed a;
        {
            std::lock_guard lock(owner_.mutex_);
            a = owner_.agreed_[where_];
        }
        std::string kept;
        if (reply.hasDictionary) {
            a.hasDictionary = true;
            a.dictionary = std::move(reply.dictionary);
            a.dictVersion = reply.dictVersion;
        } else if (reply.useDict && a.hasDictionary) {
            kept = "the route dictionary";
        } else if (!reply.useDict) {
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
            a.protoVersion = nullptr;
        }
        if (!kept.empty()) Log::info(std::string(kLog) + "the handshake with " + where_ + " keeps " + kept + " it holds");
        auto codec = std::make_shared<const SessionCodec>(a.hasDictionary ? a.dictionary : RouteDictionary{},
                                                          a.serverProtos, a.clientProtos);
        std::lock_guard lock(owner_.mutex_);
        owner_.agreed_[where_] = std::move(a);
        return codec;
    }

    void data(const Package& p) {
        auto codec = this->codec();
        Decoded d = decodeMessage(p.body, &codec->dictionary());
        if (!d.message) return protocolError(d.error);
        const Message& m = *d.message;
        std::string error;
        JsonBody body;
        if (m.type == MessageType::Response) {
            Pending pending;
            {
                std::lock_guard lock(mutex_);
                auto it = pending_.find(m.id);
                if (it != pending_.end()) {
                    pending = std::move(it->second);
                    pending_.erase(it);
                }
            }
            if (!codec->decodeBody(pending.route, m.body, body, error)) return protocolError(error);
            if (pending.callback)
                guarded("a response callback", [&] { pending.callback(body); });
            else
                Log::error(std::string(kLog) + "a response to an unknown request id " + std::to_string(m.id));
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

    void handle(const Package& p) {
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
};

PomeloClient::PomeloClient() = default;

PomeloClient::~PomeloClient() {
    if (auto c = current()) {
        c->phase_ = Connection::Phase::Closed;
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

void PomeloClient::setHandshakeUser(const Json& user) {
    if (!user.is_object()) throw std::invalid_argument("the handshake's user data is a JSON object");
    std::lock_guard lock(mutex_);
    handshakeUser_ = user;
}

Json PomeloClient::handshakeUser() const {
    std::lock_guard lock(mutex_);
    return handshakeUser_;
}

bool PomeloClient::awaitingServer() const {
    // A callback under way on a client thread is a step of its caller's exchange with the server
    // (a connect flow asks for the next step there): the wait goes on through it.
    if (working_.load() > 0) return true;
    auto c = current();
    if (!c) return false;
    if (c->phase_.load() == Connection::Phase::Connecting) return true;
    if (c->closed()) return false;
    std::lock_guard lock(c->mutex_);
    return !c->pending_.empty() || static_cast<bool>(c->onHandshake_);
}

std::string PomeloClient::lastDropCause() const {
    std::lock_guard lock(mutex_);
    return cause_;
}

void PomeloClient::setCause(std::string cause) {
    std::lock_guard lock(mutex_);
    cause_ = std::move(cause);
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
    for (auto& h : handlers) guarded("a state handler", [&] { h(s); });
}

void PomeloClient::initialise(const std::string& host, int port, std::function<void()> onConnected) {
    const std::uint64_t disconnects = disconnects_.load();
    raise(State::Connecting);
    asio::error_code ec;
    asio::ip::address_v4 address = asio::ip::make_address_v4(host, ec);
    if (ec || port <= 0 || port > 65535) {
        std::string cause = ec ? "the host \"" + host + "\" is not a numeric IPv4 address"
                               : "the port " + std::to_string(port) + " is out of range";
        Log::error(kLog + cause);
        setCause(cause);
        raise(State::Error);
        return;
    }
    auto conn = std::make_shared<Connection>(*this, host + ":" + std::to_string(port));
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(connection_);
        connection_ = conn;
    }
    if (old && old->phase_.exchange(Connection::Phase::Closed) != Connection::Phase::Closed) {
        old->dropTables();  // left open: closed quietly
        old->onThread([old] { old->closeSocket(); });
    }
    // A disconnect since this call began, that found the previous connection: it was meant for
    // this attempt, which is therefore not made. (One that came later found this connection.)
    if (disconnects_.load() != disconnects) {
        conn->phase_ = Connection::Phase::Closed;
        state_ = State::Disconnected;
        return;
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
    const std::string where = host + ":" + std::to_string(port);
    conn->onThread([conn, address, port, onConnected = std::move(onConnected), finish, timeoutMs, where]() mutable {
        if (conn->closed()) return finish();
        conn->connectTimer_.expires_after(std::chrono::milliseconds(timeoutMs));
        conn->connectTimer_.async_wait([conn, finish, timeoutMs, where](const asio::error_code& ec) {
            if (ec) return;
            std::unique_lock lock(conn->phaseLock_);
            if (conn->phase_ != Connection::Phase::Connecting) return;
            conn->phase_ = Connection::Phase::Closed;
            conn->closeSocket();
            std::string cause = "no connection to " + where + " within " + std::to_string(timeoutMs) + " ms";
            Log::error(kLog + cause);
            conn->owner_.setCause(cause);
            conn->owner_.raise(State::Timeout);
            lock.unlock();
            finish();
        });
        conn->socket_.async_connect(
            tcp::endpoint(address, static_cast<unsigned short>(port)),
            [conn, onConnected, finish, where](const asio::error_code& ec) {
                std::unique_lock lock(conn->phaseLock_);
                if (conn->phase_ != Connection::Phase::Connecting) {
                    lock.unlock();
                    return finish();
                }
                conn->connectTimer_.cancel();
                if (ec) {
                    conn->phase_ = Connection::Phase::Closed;
                    conn->closeSocket();
                    std::string cause = "the connection to " + where + " failed: " + ec.message();
                    Log::error(kLog + cause);
                    conn->owner_.setCause(cause);
                    conn->owner_.raise(State::Error);
                    lock.unlock();
                    return finish();
                }
                asio::error_code nd;
                conn->socket_.set_option(tcp::no_delay(true), nd);
                conn->phase_ = Connection::Phase::Open;
                conn->owner_.raise(State::Connected);
                if (onConnected) {
                    PomeloClient::Working working(conn->owner_);
                    guarded("the on-connected callback", onConnected);
                }
                lock.unlock();
                finish();
                conn->read();
            });
    });
    reap(false);
    {
        std::lock_guard lock(mutex_);
        workers_.push_back({std::thread([conn] {
                                conn->ioThread_ = std::this_thread::get_id();
                                // Every handler guards the callbacks it runs; this is the last line.
                                for (;;) {
                                    try {
                                        conn->io_.run();
                                        break;
                                    } catch (const std::exception& e) {
                                        Log::error(std::string(kLog) + "an error on the client thread: " + e.what());
                                    } catch (...) {
                                        Log::error(std::string(kLog) + "an unknown error on the client thread");
                                    }
                                }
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
    Json user, sys = Json::object();
    {
        std::lock_guard lock(mutex_);
        user = handshakeUser_;
        if (auto it = agreed_.find(c->where_); it != agreed_.end()) {
            if (it->second.hasDictionary && !it->second.dictVersion.is_null()) sys["dictVersion"] = it->second.dictVersion;
            if (it->second.serverProtos && !it->second.protoVersion.is_null()) sys["protoVersion"] = it->second.protoVersion;
        }
    }
    Bytes hello = encodePackage(PackageType::Handshake, handshakeRequest(clientType, user, sys));
    c->onThread([c, hello = std::move(hello)]() mutable {
        if (!c->closed()) c->send(std::move(hello));
    });
}

template <class Body>
void PomeloClient::send(MessageType type, const std::string& route, const Body& body, BodyCallback onResponse) {
    auto c = current();
    if (!c)
        throw std::logic_error(std::string("PomeloClient.") + (type == MessageType::Request ? "request" : "notify") +
                               ": the client has not been initialised");
    auto codec = c->codec();
    SessionCodec::Draft draft = codec->draft(route, body);  // throws what cannot be sent
    std::uint32_t id = 0;
    if (type == MessageType::Request) {
        id = ++nextId_;
        if (id > kMaxRequestId) id = nextId_ = 1;
        std::lock_guard lock(c->mutex_);
        if (c->closed()) return;
        c->pending_[id] = {route, std::move(onResponse)};
    }
    codec->finish(draft, type, id, route);
    c->onThread([c, draft = std::move(draft)]() mutable {
        if (!c->closed()) c->send(std::move(draft.bytes), draft.start);
    });
}

template void PomeloClient::send(MessageType, const std::string&, const Json&, BodyCallback);
template void PomeloClient::send(MessageType, const std::string&, const JsonBody&, BodyCallback);

void PomeloClient::request(const std::string& route, const Json& body, BodyCallback onResponse) {
    send(MessageType::Request, route, body, std::move(onResponse));
}

void PomeloClient::notify(const std::string& route, const Json& body) { send(MessageType::Notify, route, body, nullptr); }

void PomeloClient::subscribe(const std::string& route, BodyCallback onPush) {
    auto c = current();
    if (!c) throw std::logic_error("PomeloClient.subscribe: the client has not been initialised");
    std::lock_guard lock(c->mutex_);
    if (!c->closed()) c->subscribers_[route].push_back(std::move(onPush));
}

void PomeloClient::disconnect() {
    ++disconnects_;
    if (auto c = current()) {
        std::lock_guard lock(c->phaseLock_);
        if (c->phase_.exchange(Connection::Phase::Closed) != Connection::Phase::Closed) {
            setCause("disconnected by the client");
            c->dropTables();
            if (c->onIoThread())
                c->closeSocket();
            else
                c->onThread([c] { c->closeSocket(); });
        }
    }
    raise(State::Disconnected);
}

}  // namespace hm::pomelo
