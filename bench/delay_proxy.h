// A TCP proxy on 127.0.0.1 that gives a local server a network's round trip: every piece of bytes
// is passed on half a round trip after it arrived, in each direction, and a connection reaches
// the server one round trip after it was accepted (as a handshake would cost). Bandwidth is not
// limited; the order of bytes is kept. Runs on a thread of its own (standalone asio).
#pragma once

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace hm::bench {

class DelayProxy {
public:
    DelayProxy(unsigned short targetPort, int roundTripMs)
        : target_(asio::ip::make_address("127.0.0.1"), targetPort),
          half_(std::chrono::microseconds(roundTripMs * 500)),
          acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~DelayProxy() {
        io_.stop();
        thread_.join();
    }
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    unsigned short port() const { return acceptor_.local_endpoint().port(); }

private:
    using Clock = std::chrono::steady_clock;

    // One direction of a connection: reads go on at once, writes wait for each piece's time.
    struct Pipe : std::enable_shared_from_this<Pipe> {
        Pipe(std::shared_ptr<asio::ip::tcp::socket> from, std::shared_ptr<asio::ip::tcp::socket> to, Clock::duration delay)
            : from(std::move(from)), to(std::move(to)), timer(this->from->get_executor()), delay(delay) {}
        std::shared_ptr<asio::ip::tcp::socket> from, to;
        asio::steady_timer timer;
        Clock::duration delay;
        std::vector<char> buffer = std::vector<char>(64 * 1024);
        std::deque<std::pair<Clock::time_point, std::vector<char>>> queue;
        bool writing = false, ended = false;

        void read() {
            from->async_read_some(asio::buffer(buffer), [self = shared_from_this()](asio::error_code ec, std::size_t n) {
                if (ec) {
                    self->ended = true;
                    if (!self->writing) self->finish();
                    return;
                }
                self->queue.emplace_back(Clock::now() + self->delay, std::vector<char>(self->buffer.begin(), self->buffer.begin() + n));
                if (!self->writing) self->write();
                self->read();
            });
        }
        void write() {
            if (queue.empty()) {
                writing = false;
                if (ended) finish();
                return;
            }
            writing = true;
            timer.expires_at(queue.front().first);
            timer.async_wait([self = shared_from_this()](asio::error_code) {
                asio::async_write(*self->to, asio::buffer(self->queue.front().second),
                                  [self](asio::error_code ec, std::size_t) {
                                      self->queue.pop_front();
                                      if (ec) {
                                          self->queue.clear();
                                          self->ended = true;
                                      }
                                      self->write();
                                  });
            });
        }
        void finish() {
            asio::error_code ignored;
            to->shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        }
    };

    void accept() {
        acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket client) {
            if (ec) return;
            auto down = std::make_shared<asio::ip::tcp::socket>(std::move(client));
            auto up = std::make_shared<asio::ip::tcp::socket>(io_);
            auto wait = std::make_shared<asio::steady_timer>(io_, half_ * 2);
            wait->async_wait([this, down, up, wait](asio::error_code) {
                up->async_connect(target_, [this, down, up](asio::error_code ec2) {
                    if (ec2) return;
                    up->set_option(asio::ip::tcp::no_delay(true));
                    down->set_option(asio::ip::tcp::no_delay(true));
                    std::make_shared<Pipe>(down, up, half_)->read();
                    std::make_shared<Pipe>(up, down, half_)->read();
                });
            });
            accept();
        });
    }

    asio::io_context io_;
    asio::ip::tcp::endpoint target_;
    Clock::duration half_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

}  // namespace hm::bench
