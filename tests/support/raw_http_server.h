// An HTTP server for transfer tests that answers each path with bytes given as they are (status
// line, headers and body), so a test can send what a real server would refuse to: a coded body
// cut short, a body in another coding than its header says, two different Content-Length
// headers. It listens on 127.0.0.1 on a port the system picks, runs on a thread of its own and
// closes each connection after its answer.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hm::test {

class RawHttpServer {
public:
    RawHttpServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RawHttpServer() {
        asio::post(io_, [this] {
            asio::error_code ec;
            acceptor_.close(ec);
        });
        io_.stop();
        thread_.join();
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
    int port() const { return acceptor_.local_endpoint().port(); }

    // The whole answer to a GET of `path` (a path not given gets a 404).
    void answer(const std::string& path, std::string raw) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(raw);
    }
    // An answer made of a status, header lines ("Name: value", each without its line break) and a body.
    static std::string make(const std::string& status, const std::vector<std::string>& headers, const std::string& body) {
        std::string out = "HTTP/1.1 " + status + "\r\n";
        for (auto& h : headers) out += h + "\r\n";
        out += "Connection: close\r\n\r\n";
        return out + body;
    }
    int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        return counts_[path];
    }
    // The request's header block as it came, for the last request of `path`.
    std::string lastRequest(const std::string& path) {
        std::lock_guard lock(mutex_);
        return lastRequests_[path];
    }

private:
    struct Session : std::enable_shared_from_this<Session> {
        explicit Session(asio::ip::tcp::socket s) : socket(std::move(s)) {}
        asio::ip::tcp::socket socket;
        asio::streambuf request;
        std::string reply;
    };

    void accept() {
        acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
            if (ec) return;
            serve(std::make_shared<Session>(std::move(socket)));
            accept();
        });
    }

    void serve(std::shared_ptr<Session> s) {
        asio::async_read_until(s->socket, s->request, "\r\n\r\n", [this, s](asio::error_code ec, std::size_t n) {
            if (ec) return;
            std::string head(asio::buffers_begin(s->request.data()), asio::buffers_begin(s->request.data()) + static_cast<std::ptrdiff_t>(n));
            std::string path;
            if (auto sp = head.find(' '); sp != std::string::npos) path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
            {
                std::lock_guard lock(mutex_);
                ++counts_[path];
                lastRequests_[path] = head;
                auto it = answers_.find(path);
                s->reply = it != answers_.end() ? it->second : make("404 Not Found", {"Content-Length: 0"}, "");
            }
            asio::async_write(s->socket, asio::buffer(s->reply), [s](asio::error_code, std::size_t) {
                asio::error_code ignored;
                s->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
                s->socket.close(ignored);
            });
        });
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::string> lastRequests_;
};

}  // namespace hm::test
