// A client of the Pomelo protocol over TCP (standalone asio). Each initialise opens a fresh
// connection with a client thread of its own; on-connected, on-handshake, responses and pushes
// run on that thread. The threading contract:
//   initialise  raises "connecting" on the calling thread and makes it wait until the TCP
//               attempt is over (on-connected included) or the connect time-out has passed;
//               a host that is not a numeric address raises "error" on the calling thread
//   disconnect  ends the connection, or the attempt in progress, and raises "disconnected" on
//               the calling thread, in every case; one that comes while on-connected runs
//               waits for it, so it is raised after "connected"
//   heartbeat   sent at the server's interval; silence for twice the interval disconnects
//               (raised on the client thread), as do a server close, a kick and a receive error
//   sending     request and notify encode on the calling thread: a route or body that cannot
//               be sent throws std::invalid_argument there, and nothing is sent
// Request callbacks and push subscriptions belong to one connection: a fresh initialise and
// each disconnect drop them. Request ids count 1, 2, ... over the life of the client object.
// What the server sends and the protocol does not allow (an unknown package or message type, a
// package over the maximum, a broken id or route, a body that is not JSON, a handshake reply
// that cannot be read or refuses, a heartbeat interval out of range) ends the connection like a
// drop. Every drop logs one line that says why, and lastDropCause() keeps it. The route
// dictionary and the protos a server sends in its handshake are kept with their versions for the
// next handshake with the same server; bodies on routes with a proto travel as protobuf. A response to an
// unknown id is logged and left out. An exception from a callback is caught and logged.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/pomelo/codec.h"
#include "network/pomelo/handshake_terms.h"
#include "network/pomelo/json_body.h"

namespace hm::pomelo {

class Connection;

class PomeloClient {
public:
    enum class State : int { Closed = 0, Connecting = 1, Connected = 2, Disconnected = 3, Timeout = 4, Error = 5 };
    using Json = nlohmann::json;
    // Responses and pushes: the body converts to its JSON value, so a callback may take either.
    using BodyCallback = std::function<void(const JsonBody&)>;

    PomeloClient();
    ~PomeloClient();
    PomeloClient(const PomeloClient&) = delete;
    PomeloClient& operator=(const PomeloClient&) = delete;

    void initialise(const std::string& host, int port, std::function<void()> onConnected);
    void connect(std::function<void(const Json& user)> onHandshake);
    // Throws std::logic_error before any initialise.
    void request(const std::string& route, const Json& body, BodyCallback onResponse);
    void notify(const std::string& route, const Json& body);
    // The same with a body read from JSON text (the module's), which goes out as it was read on
    // a route without a client proto. Templates only so that a braced value, {{"key", 1}}, still
    // means the JSON object above and not an ambiguous call.
    template <std::same_as<JsonBody> Body>
    void request(const std::string& route, const Body& body, BodyCallback onResponse) {
        send(MessageType::Request, route, body, std::move(onResponse));
    }
    template <std::same_as<JsonBody> Body>
    void notify(const std::string& route, const Body& body) {
        send(MessageType::Notify, route, body, nullptr);
    }
    void subscribe(const std::string& route, BodyCallback onPush);
    void disconnect();

    // Handlers run synchronously on the thread that changes the state, in subscription order.
    void onStateChanged(std::function<void(State)> handler);
    State state() const { return state_.load(); }
    // Why the last connection ended or the last attempt failed ("" before any): the server's
    // kick and its reason, a close, silence, a protocol fault, or a disconnect asked for.
    std::string lastDropCause() const;
    // Whether the current connection waits for the server: its TCP attempt, its handshake or a
    // request not yet answered, or a client thread is handling what the server sent (the
    // callbacks included). Pushes are not waited for.
    bool awaitingServer() const;

    // The user data of the next handshakes; {} unless set. Throws std::invalid_argument for
    // anything but a JSON object.
    void setHandshakeUser(const Json& user);
    Json handshakeUser() const;

    std::string clientType = "hollowmere-cpp";
    int connectTimeoutMs = 8000;
    std::size_t maxPackageBytes = 4u << 20;  // a longer package from the server is a protocol error
    // While set, the client sends no heartbeats (to see how a server treats a silent client).
    std::atomic<bool> heartbeatsPaused{false};

private:
    // A connection raises the client's states, records why it ended, counts its work (below) and
    // asks the handshake terms; nothing else of the client is its business.
    friend class Connection;
    // Counts a client thread's handling of a package or of the connection's outcome.
    struct Working {
        explicit Working(PomeloClient& c) : client(c) { client.working_.fetch_add(1); }
        ~Working() { client.working_.fetch_sub(1); }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;
        PomeloClient& client;
    };
    std::atomic<int> working_{0};
    void raise(State s);
    void setCause(std::string cause);
    std::shared_ptr<Connection> current() const;
    // For a Json or a JsonBody (both instantiated in the source file).
    template <class Body>
    void send(MessageType type, const std::string& route, const Body& body, BodyCallback onResponse);

    std::atomic<State> state_{State::Closed};
    std::atomic<std::uint32_t> nextId_{0};
    std::atomic<std::uint64_t> disconnects_{0};  // lets an initialise see a disconnect that raced it
    mutable std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
    std::string cause_;
    Json handshakeUser_ = Json::object();
    HandshakeTerms terms_;
    std::vector<std::function<void(State)>> handlers_;
    // One client thread per connection. A finished one is joined and its connection's leftover
    // work drained (which frees the connection) at the next initialise or when the client goes.
    struct Worker {
        std::thread thread;
        std::shared_ptr<Connection> connection;
    };
    std::vector<Worker> workers_;
    void reap(bool all);
};

}  // namespace hm::pomelo
