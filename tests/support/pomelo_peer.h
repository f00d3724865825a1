// A small Pomelo server for the client's tests, on 127.0.0.1 and a free port, on a thread of
// its own: it answers the handshake with a given reply (or given raw bytes), requests through a
// handler, and can push, kick, close and fall silent (stop answering heartbeats). It records what
// it received, heartbeats included.
#pragma once

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "network/pomelo/codec.h"

namespace hm::test {

// The test's thread and one network thread share this object. A connection becomes a Session that
// loops through read, handle and send on the network thread; calls such as push() and kick() are
// posted to that thread, so the session list and the write queues need no lock. What both threads
// touch directly is either atomic or guarded by mutex_: the handler, the records, and the
// handshake reply once clients are connected.
class PomeloPeer {
public:
    using Json = nlohmann::json;
    struct Received {
        pomelo::MessageType type;
        std::uint32_t id;
        std::string route;
        Json body;        // null when the body is not JSON
        std::string raw;  // the body's bytes
    };

    using Handler = std::function<Json(const std::string& route, const Json& body)>;
    // Set before clients connect, or through answer() while they are connected.
    Json handshake = {{"code", 200}, {"sys", {{"heartbeat", 30}}}};
    // Changes the handshake reply while clients are connected.
    void setHandshake(Json reply) {
        std::lock_guard lock(mutex_);
        handshake = std::move(reply);
    }
    void answer(Handler h) {
        std::lock_guard lock(mutex_);
        onRequest_ = std::move(h);
    }
    std::atomic<bool> silent{false};
    // When set, sent as they are in place of the handshake reply.
    std::optional<pomelo::Bytes> rawHandshake;
    // A real server closes after refusing a handshake; a hostile one may not.
    bool closeOnRefusal = true;

    // Port 0 lets the system choose. The first accept is queued before the thread starts, because
    // run() returns at once when it has no work.
    PomeloPeer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~PomeloPeer() {
        asio::post(io_, [this] {
            asio::error_code ec;
            acceptor_.close(ec);
            for (auto& s : sessions_) s->close();
        });
        io_.stop();
        // Joined before the members are destroyed, so no handler is still running on them.
        thread_.join();
    }
    int port() const { return acceptor_.local_endpoint().port(); }

    void push(const std::string& route, const Json& body) {
        asio::post(io_, [this, route, body] {
            // Encoded per session, since each has its own route dictionary. A push carries id 0,
            // as it answers no request.
            for (auto& s : sessions_) s->sendMessage({pomelo::MessageType::Push, 0, route, body.dump()});
        });
    }
    // Sends these bytes as they are to every client (malformed packages for the tests).
    void sendRaw(pomelo::Bytes bytes) {
        asio::post(io_, [this, bytes] {
            for (auto& s : sessions_) s->send(bytes);
        });
    }
    void kick(const std::string& body = R"({"reason":"kicked"})") {
        asio::post(io_, [this, body] {
            for (auto& s : sessions_) {
                s->send(pomelo::encodePackage(pomelo::PackageType::Kick, body));
                // Setting the flag after send() is in time: the write's completion runs on this
                // same thread, so not before this handler returns.
                s->closeAfterWrites = true;
            }
        });
    }
    // Closes every connection from the server's side.
    void closeAll() {
        // The listener stays open, so clients can connect again afterwards.
        asio::post(io_, [this] {
            for (auto& s : sessions_) s->close();
        });
    }
    // Connections accepted so far, closed ones included; a client that reconnects once makes this
    // 2.
    int connections() const { return connections_.load(); }
    int heartbeats() const { return heartbeats_.load(); }
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<Json> handshakes() {
        std::lock_guard lock(mutex_);
        return handshakes_;
    }

private:
    struct Session : std::enable_shared_from_this<Session> {
        PomeloPeer& peer;
        asio::ip::tcp::socket socket;
        pomelo::PackageReader reader{pomelo::kMaxBody};  // whatever the protocol allows
        pomelo::RouteDictionary dict;
        std::array<std::uint8_t, 4096> buf{};
        // Front is the write in flight. A list keeps that element in place while others are
        // appended, so the buffer handed to asio stays valid.
        std::list<pomelo::Bytes> writes;
        bool closeAfterWrites = false;
        Session(PomeloPeer& p, asio::ip::tcp::socket s) : peer(p), socket(std::move(s)) {}

        void close() {
            // The error code overloads keep a second close, or one after the client has left, from
            // throwing.
            asio::error_code ec;
            socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
            socket.close(ec);
        }
        void send(pomelo::Bytes b) {
            // Checked before queuing: a non-empty queue means a write is in flight whose
            // completion will start the next. Two sends in a row start one write, and the second
            // waits, so packages never interleave on the socket.
            bool idle = writes.empty();
            writes.push_back(std::move(b));
            if (idle) writeNext();
        }
        void writeNext() {
            if (writes.empty()) {
                if (closeAfterWrites) close();
                return;
            }
            // The handler's own reference keeps the session, and with it the buffer, alive until
            // the write completes.
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(writes.front()), [self](const asio::error_code& ec, std::size_t) {
                if (ec) return;
                self->writes.pop_front();
                self->writeNext();
            });
        }
        void sendMessage(const pomelo::Message& m) {
            auto bytes = pomelo::encodeMessage(m, &dict);
            send(pomelo::encodePackage(pomelo::PackageType::Data, std::string(bytes.begin(), bytes.end())));
        }
        void read() {
            auto self = shared_from_this();
            socket.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, std::size_t n) {
                if (ec) return;
                // One read may bring part of a package or several, so the reader collects bytes
                // and the loop drains the complete ones before buf is reused.
                self->reader.feed(self->buf.data(), n);
                while (auto p = self->reader.next()) self->handle(*p);
                self->read();
            });
        }
        void handle(const pomelo::Package& p) {
            using pomelo::PackageType;
            if (p.type == PackageType::Handshake) {
                {
                    std::lock_guard lock(peer.mutex_);
                    // Parsing without exceptions: a body that is not JSON is recorded as a
                    // discarded value.
                    peer.handshakes_.push_back(Json::parse(p.body, nullptr, false));
                }
                if (peer.rawHandshake) return send(*peer.rawHandshake);
                Json reply;
                {
                    std::lock_guard lock(peer.mutex_);
                    reply = peer.handshake;
                }
                // Taken from the very reply the client gets, so both sides shorten routes by the
                // same dictionary. A raw handshake returns earlier and leaves it as it was.
                dict = pomelo::parseHandshake(reply.dump()).dictionary;
                send(pomelo::encodePackage(PackageType::Handshake, reply.dump()));
                // A reply without a code counts as a refusal too, since null differs from 200.
                if (reply.value("code", Json()) != 200 && peer.closeOnRefusal) closeAfterWrites = true;
            } else if (p.type == PackageType::Heartbeat) {
                // Counted before the silence check, so heartbeats() keeps rising while the peer
                // does not answer.
                ++peer.heartbeats_;
                if (!peer.silent) send(pomelo::encodePackage(PackageType::Heartbeat));
            } else if (p.type == PackageType::Data) {
                auto d = pomelo::decodeMessage(p.body, &dict);
                if (!d.message) return;
                // An empty body becomes an empty object, so handlers can look up fields in it;
                // text that is not JSON reaches them as null.
                Json body = d.message->body.empty() ? Json::object() : Json::parse(d.message->body, nullptr, false);
                {
                    std::lock_guard lock(peer.mutex_);
                    // Recorded before the handler runs, so a test that has seen the response finds
                    // its request in received().
                    peer.received_.push_back({d.message->type, d.message->id, d.message->route,
                                              body.is_discarded() ? Json() : body, d.message->body});
                }
                if (d.message->type == pomelo::MessageType::Request) {
                    Handler h;
                    {
                        std::lock_guard lock(peer.mutex_);
                        // Copied under the lock and called outside it: the mutex is not recursive,
                        // and a handler may itself call answer() or received().
                        h = peer.onRequest_;
                    }
                    Json reply = h(d.message->route, body.is_discarded() ? Json() : body);
                    // A handler returning null leaves the request unanswered, which lets a test
                    // play out a missing response.
                    if (!reply.is_null()) sendMessage({pomelo::MessageType::Response, d.message->id, "", reply.dump()});
                }
            }
        }
    };

    void accept() {
        acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket s) {
            // Closing the acceptor ends up here and stops the chain of accepts.
            if (ec) return;
            ++connections_;
            auto session = std::make_shared<Session>(*this, std::move(s));
            sessions_.push_back(session);
            session->read();
            accept();
        });
    }

    // Declared first, so it is built before the acceptor that uses it and destroyed after the
    // acceptor and the session list.
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::vector<std::shared_ptr<Session>> sessions_;
    std::atomic<int> connections_{0};
    std::atomic<int> heartbeats_{0};
    std::mutex mutex_;
    std::vector<Received> received_;
    std::vector<Json> handshakes_;
    Handler onRequest_ = [](const std::string&, const Json&) { return Json{{"code", 200}}; };
};

// Waits, in real time, for something a network thread does; gives up after `seconds`.
inline bool eventually(const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is checked before the deadline, so it runs at least once even with 0 seconds.
    // It runs on the caller's thread, about once a millisecond.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace hm::test
