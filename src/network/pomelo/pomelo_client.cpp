/*
 * Manages one current connection to a server, running each opened connection on a thread of its
 * own and telling the state handlers of changes. initialise has to come first: connect, request,
 * notify and subscribe throw std::logic_error while there is no connection. mutex_ guards the
 * connection, the worker list, the handlers, the handshake user and the cause, and is let go
 * before handlers run or threads are joined. Workers of earlier connections stay listed until reap
 * collects them.
 */
#include "network/pomelo/pomelo_client.h"

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <stdexcept>

#include "network/pomelo/client_guard.h"
#include "network/pomelo/connection.h"
#include "network/pomelo/session_codec.h"
#include "platform/system/log.h"

namespace hm::pomelo {

using Json = nlohmann::json;

PomeloClient::PomeloClient() = default;

PomeloClient::~PomeloClient() {
    if (auto c = current()) c->abandon();
    reap(true);
}

// Takes the workers to be joined out of the list under the lock and joins them after it: a
// callback on such a thread may itself need mutex_, and joining while holding it would then never
// end.
void PomeloClient::reap(bool all) {
    std::vector<Worker> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            // A thread cannot join itself, so the calling thread's own worker stays in the list.
            bool self = it->thread.get_id() == std::this_thread::get_id();
            if (!self && (all || it->connection->finished())) {
                done.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : done) {
        w.thread.join();
        w.connection->drain();
    }
    if (all) {
        // A client destroyed from its own client thread: that thread is let go.
        std::lock_guard lock(mutex_);
        // Destroying a std::thread that is still joinable ends the program, so it is detached
        // before the list is cleared.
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
    if (c->connecting()) return true;
    if (c->closed()) return false;
    return c->awaitingAnswers();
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

// The handlers run on the calling thread from a copy, without the lock, so one may call back into
// the client or add another handler; an added one is first called at the next change.
void PomeloClient::raise(State s) {
    state_ = s;
    std::vector<std::function<void(State)>> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    for (auto& h : handlers) guarded("a state handler", [&] { h(s); });
}

// Blocks the caller until the attempt reports its end or the time limit passes. A bad address or
// port is reported through the cause and State::Error, and leaves the previous connection in
// place.
void PomeloClient::initialise(const std::string& host, int port, std::function<void()> onConnected) {
    // Taken before Connecting is raised, so that a disconnect made by a state handler counts too:
    // with 3 here and 4 at the check below, the attempt is dropped.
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
    if (old) old->replace();
    // A disconnect since this call began, that found the previous connection: it was meant for
    // this attempt, which is therefore not made. (One that came later found this connection.)
    if (disconnects_.load() != disconnects) {
        conn->markClosed();
        // Set without raise(), because the disconnect that changed the count raises Disconnected
        // itself.
        state_ = State::Disconnected;
        return;
    }

    struct Attempt {
        std::mutex m;
        std::condition_variable cv;
        bool over = false;
    };
    // Shared with the finish callback, which may still run after the wait below has timed out and
    // this call has returned.
    auto attempt = std::make_shared<Attempt>();
    auto finish = [attempt] {
        std::lock_guard lock(attempt->m);
        attempt->over = true;
        attempt->cv.notify_all();
    };
    const int timeoutMs = connectTimeoutMs;
    conn->open(address, port, timeoutMs, std::move(onConnected), finish);
    // Joins the threads of connections that have finished, so that repeated attempts do not pile
    // them up.
    reap(false);
    {
        std::lock_guard lock(mutex_);
        // The thread holds its own reference to the connection, which therefore outlives being
        // replaced as the current one.
        workers_.push_back({std::thread([conn] { conn->run(); }), conn});
    }
    std::unique_lock lock(attempt->m);
    // The predicate covers a finish that came before the wait began. The wait outlasts the
    // connection's own limit a little: a timeout of 3000 ms gives up here after 3200.
    attempt->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs + 200), [&] { return attempt->over; });
}

void PomeloClient::connect(std::function<void(const Json& user)> onHandshake) {
    auto c = current();
    if (!c) throw std::logic_error("PomeloClient.connect: the client has not been initialised");
    // Registered before the request is posted, so that the reply cannot arrive ahead of its
    // handler.
    c->expectHandshake(std::move(onHandshake));
    Json sys = terms_.versionsFor(c->where());
    Bytes hello = encodePackage(PackageType::Handshake, handshakeRequest(clientType, handshakeUser(), sys));
    c->post(std::move(hello));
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
        // The id is taken only once the package with its head fits (a longer id, a longer head).
        std::uint32_t last = nextId_.load();
        // When another thread takes the id first, the exchange fails and loads the newer count
        // into last, and the head is written again. With last at 7, this call tries 8; if 8 is
        // gone, last becomes 8 and it tries 9. After kMaxRequestId the ids start again at 1, so a
        // request never has the 0 that a notify passes. A throw from finish leaves the count
        // unchanged.
        do {
            id = last >= kMaxRequestId ? 1 : last + 1;
            codec->finish(draft, type, id, route);  // throws when it does not fit
        } while (!nextId_.compare_exchange_weak(last, id));
        // The callback is registered before the package is posted, as the response could otherwise
        // come first; when registering is refused, nothing is sent.
        if (!c->awaitResponse(id, route, std::move(onResponse))) return;
    } else {
        codec->finish(draft, type, id, route);
    }
    c->post(std::move(draft.bytes), draft.start);
}

// The template's body is visible only in this file, so the body types that other files may send
// are instantiated here.
template void PomeloClient::send(MessageType, const std::string&, const Json&, BodyCallback);
template void PomeloClient::send(MessageType, const std::string&, const JsonBody&, BodyCallback);

void PomeloClient::request(const std::string& route, const Json& body, BodyCallback onResponse) {
    send(MessageType::Request, route, body, std::move(onResponse));
}

void PomeloClient::notify(const std::string& route, const Json& body) { send(MessageType::Notify, route, body, nullptr); }

void PomeloClient::subscribe(const std::string& route, BodyCallback onPush) {
    auto c = current();
    if (!c) throw std::logic_error("PomeloClient.subscribe: the client has not been initialised");
    c->subscribe(route, std::move(onPush));
}

void PomeloClient::disconnect() {
    // Counted before the connection is looked up, while initialise publishes its connection before
    // it checks the count: a disconnect during initialise either finds the new connection or is
    // noticed there.
    ++disconnects_;
    if (auto c = current()) c->closeByClient();
    raise(State::Disconnected);
}

}  // namespace hm::pomelo
