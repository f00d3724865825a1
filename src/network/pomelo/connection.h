// One TCP connection of the session client, with its own io context and client thread: the
// connect attempt, the handshake, the heartbeat and the read loop (one file each), and the tables
// of what it waits for. Every use of its socket runs on its client thread; its owner reaches it
// through the calls below, from any thread.
#pragma once

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/pomelo/codec.h"
#include "network/pomelo/pomelo_client.h"
#include "network/pomelo/session_codec.h"

namespace hm::pomelo {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Json = nlohmann::json;

    Connection(PomeloClient& owner, std::string where);

    const std::string& where() const { return where_; }  // "host:port"
    bool connecting() const { return phase_.load() == Phase::Connecting; }
    bool closed() const { return phase_.load() == Phase::Closed; }

    // The TCP attempt, posted to the client thread: the outcome is raised there, on-connected
    // runs there, and `finish` is called once the attempt is over either way.
    void open(const asio::ip::address_v4& address, int port, int timeoutMs, std::function<void()> onConnected,
              std::function<void()> finish);
    // The client thread's body. finished() once it has returned; drain() then runs out the work
    // posted after it (which holds the connection).
    void run();
    bool finished() const { return finished_.load(); }
    void drain();

    // Closing from outside the client thread, without raising anything: for good and at once
    // (the client goes), quietly (a fresh initialise replaces this connection), or never opened
    // (a disconnect raced the initialise).
    void abandon();
    void replace();
    void markClosed() { phase_ = Phase::Closed; }
    // A disconnect the client asks for: it waits for an on-connected under way.
    void closeByClient();

    // The codec the handshake agreed on (a plain one before it).
    std::shared_ptr<const SessionCodec> codec();
    void expectHandshake(std::function<void(const Json&)> onHandshake);
    // Records a request's callback; false, and nothing recorded, once the connection is closed.
    bool awaitResponse(std::uint32_t id, const std::string& route, PomeloClient::BodyCallback onResponse);
    void subscribe(const std::string& route, PomeloClient::BodyCallback onPush);
    // A request not yet answered or the handshake not yet come.
    bool awaitingAnswers();
    // Sends a package from its start in `bytes` on the client thread, unless closed by then.
    void post(Bytes bytes, std::size_t start = 0);

private:
    // Connecting until the TCP attempt succeeds (Open) or ends; Closed once, for good.
    enum class Phase { Connecting, Open, Closed };

    bool onIoThread() const { return std::this_thread::get_id() == ioThread_.load(); }
    // Runs on the client thread (at once when called there): serialises every use of the socket.
    template <class F>
    void onThread(F&& f) {
        asio::dispatch(io_, std::forward<F>(f));
    }
    void dropTables();
    void closeSocket();
    // The connection ends on the client thread: the server closed, kicked, went silent, broke
    // the protocol, or the socket failed. One log line says why.
    void drop(const std::string& cause, bool fault);
    // The server sent what the protocol does not allow.
    void protocolError(const std::string& what) { drop("protocol error: " + what, true); }
    void send(Bytes bytes, std::size_t start = 0);
    void writeNext();

    // connection_connect.cpp
    bool connected(const asio::error_code& ec, const std::function<void()>& onConnected);
    // connection_read.cpp
    void read();
    void handle(const Package& p);
    void data(const Package& p);
    // connection_handshake.cpp
    void handshake(const Package& p);
    // connection_heartbeat.cpp
    void armSilence();
    void beat();

    PomeloClient& owner_;
    const std::string where_;
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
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
};

}  // namespace hm::pomelo
