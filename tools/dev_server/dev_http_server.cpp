/*
 * Answers GET requests from a folder, on a thread of its own, unless a fault is recorded for the
 * requested path. start() binds the port and launches the thread; each request then reaches
 * serve(), which counts it, copies the path's fault and picks the answer. The fault setters may be
 * called while the server runs, because the fault map and the counters share one mutex. A path has
 * one fault at a time, which the next setter replaces and which lasts until clearFaults(). Faults
 * that carry their own body are answered before the folder is looked at; the others distort a file
 * that must exist.
 */
#include "tools/dev_server/dev_http_server.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace hm {

namespace {

// Looks at whole parts between slashes, so "a/../b" is refused while "a..b" passes. Backslashes
// are refused outright, as some platforms take them for separators.
bool safeRelative(const std::string& p) {
    if (p.find('\0') != std::string::npos || p.find('\\') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= p.size()) {
        auto slash = p.find('/', start);
        std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// A gzip stream of `count` bytes of `fill` (a repeated piece): zeros shrink to about a
// thousandth of their size.
std::string gzipOf(std::uint64_t count, const std::string& fill = {}) {
    z_stream z{};
    // Adding 16 to the window size of 15 makes zlib write a gzip header and trailer instead of its
    // own.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // Without a fill the input is a 1 MiB block of zeros used over and over, so a huge count needs
    // no huge buffer.
    std::vector<unsigned char> zeros(fill.empty() ? std::size_t{1} << 20 : fill.size(), 0);
    std::copy(fill.begin(), fill.end(), zeros.begin());
    std::vector<unsigned char> out(1 << 16);
    std::string result;
    std::uint64_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        // The last piece may be shorter and carries Z_FINISH: 2.5 MiB of zeros goes in as 1, 1 and
        // 0.5 MiB. A count of 0 finishes at once and gives a valid stream of nothing.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(n);
        // A full output buffer means deflate may hold more, so it is called again with the same
        // input until it leaves room.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            result.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return result;
}

}  // namespace

DevHttpServer::DevHttpServer(std::string folder) : folder_(std::move(folder)), server_(new httplib::Server) {
    // Lets a client keep one connection through a long run of requests, which connectionCount()
    // then counts once.
    server_->set_keep_alive_max_count(100000);
    server_->set_tcp_nodelay(true);  // small answers would otherwise wait on delayed acknowledgements
    // A port another server listens on is refused: the library's default would also share it
    // (SO_REUSEPORT), and two servers would take turns answering. Reusing a port that is only
    // waiting out its closed connections stays allowed.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
    });
    // The request and response travel as void pointers, so the header needs no more of httplib
    // than the Server's name; serve() casts them back to these same types.
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        serve(req.path, (void*)&req, &res);
    });
}

// The thread and the handler both use this object, so they must end before its members go.
DevHttpServer::~DevHttpServer() { stop(); }

int DevHttpServer::start(int port) {
    // Binding happens on the caller's thread, so a port that cannot be had is thrown from here
    // rather than lost in the server thread.
    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) throw std::runtime_error("dev server: cannot listen on 127.0.0.1:" + std::to_string(port));
    // The wait below returns only once the server is running, so a stop() straight after start()
    // has a running server to end.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void DevHttpServer::stop() {
    // Set before the server is stopped: slow and stalled bodies watch this flag while they sleep,
    // and the join below would otherwise wait out their pauses.
    stopping_ = true;
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

void DevHttpServer::failWith(const std::string& path, int status, const std::string& body) {
    // Values go in the order of Fault's members: kind, status, chunk, delayMs, content. The length
    // keeps its default of 0.
    std::lock_guard lock(mutex_);
    faults_[path] = Fault{Fault::Kind::Status, status, 0, 0, body.empty() ? "fault " + std::to_string(status) : body};
}
void DevHttpServer::announceLength(const std::string& path, std::uint64_t announced, const std::string& body) {
    std::lock_guard lock(mutex_);
    Fault f{Fault::Kind::Announce, 200, 0, 0, body};
    f.length = announced;
    faults_[path] = f;
}
void DevHttpServer::gzipCut(const std::string& path, std::size_t dropped) {
    std::lock_guard lock(mutex_);
    // `chunk` carries the number of bytes to leave out here, not a step size.
    Fault f{Fault::Kind::GzipCut, 200, dropped, 0, {}};
    faults_[path] = f;
}

void DevHttpServer::gzipBomb(const std::string& path, std::uint64_t inflated) {
    std::lock_guard lock(mutex_);
    Fault f{Fault::Kind::GzipBomb, 200, 0, 0, {}};
    // Only the size is stored; the stream is built anew for each request in serve().
    f.length = inflated;
    faults_[path] = f;
}
void DevHttpServer::slowBody(const std::string& path, std::size_t bytes, int delayMs) {
    std::lock_guard lock(mutex_);
    faults_[path] = Fault{Fault::Kind::Slow, 200, bytes, delayMs, {}};
}
void DevHttpServer::stallBody(const std::string& path, std::size_t bytes, int silentMs) {
    std::lock_guard lock(mutex_);
    faults_[path] = Fault{Fault::Kind::Stall, 200, bytes, silentMs, {}};
}
void DevHttpServer::dropMidBody(const std::string& path, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    faults_[path] = Fault{Fault::Kind::Drop, 200, bytes, 0, {}};
}
void DevHttpServer::shortBody(const std::string& path, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    faults_[path] = Fault{Fault::Kind::Short, 200, bytes, 0, {}};
}
void DevHttpServer::answerWith(const std::string& path, const std::string& content) {
    std::lock_guard lock(mutex_);
    Fault f;
    f.kind = Fault::Kind::Content;
    f.status = 200;
    f.content = content;
    faults_[path] = f;
}
void DevHttpServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

int DevHttpServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // find() rather than [], so that asking about a path never requested adds no entry.
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

int DevHttpServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    // A connection is known by its remote address and port, recorded when it makes a request; one
    // that never sends any is not counted.
    return static_cast<int>(connections_.size());
}

void DevHttpServer::serve(const std::string& path, void* request, void* response) {
    auto& res = *static_cast<httplib::Response*>(response);
    auto& req = *static_cast<const httplib::Request*>(request);
    // The delay comes before the lock, so other requests are not held up by it. It also precedes
    // the count and the fault lookup: a fault set during the wait still applies.
    if (int delay = answerDelayMs_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // A copy, so the lock is not held while the answer is prepared, and a later clearFaults() does
    // not touch an answer under way.
    std::optional<Fault> fault;
    {
        std::lock_guard lock(mutex_);
        ++requests_[path];
        connections_.insert({req.remote_addr, req.remote_port});
        if (auto it = faults_.find(path); it != faults_.end()) fault = it->second;
    }
    if (fault && fault->kind == Fault::Kind::Content) {
        res.set_content(fault->content, "text/plain");
        return;
    }
    if (fault && fault->kind == Fault::Kind::Status) {
        res.status = fault->status;
        res.set_content(fault->content, "application/octet-stream");
        return;
    }
    if (fault && fault->kind == Fault::Kind::Announce) {
        // The provider runs after serve() has returned, so it shares ownership of the body instead
        // of referring to a local.
        auto body = std::make_shared<std::string>(fault->content);
        res.set_content_provider(static_cast<size_t>(fault->length), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // With 1000 bytes announced and a body of 10, the first call
                                     // writes the 10 and the second, at offset 10, ends the
                                     // answer.
                                     if (offset >= body->size()) return false;  // close before the end
                                     sink.write(body->data() + offset, body->size() - offset);
                                     return true;
                                 });
        return;
    }
    if (fault && fault->kind == Fault::Kind::GzipBomb) {
        // Compressed again for each request; only the coded stream is held in memory, never the
        // inflated size.
        auto body = std::make_shared<std::string>(gzipOf(fault->length));
        res.set_header("Content-Encoding", "gzip");
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     sink.write(body->data() + offset, std::min<size_t>(body->size() - offset, 65536));
                                     return true;
                                 });
        return;
    }
    std::string rel = path.size() > 1 ? path.substr(1) : std::string();
    std::ifstream in(folder_ + "/" + rel, std::ios::binary);
    // The root, a path that safeRelative() refuses and a file that cannot be opened all end here,
    // even when a fault is set for the path.
    if (rel.empty() || !safeRelative(rel) || !in) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    auto body = std::make_shared<std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!fault) {
        res.set_content(*body, "application/octet-stream");
        return;
    }
    if (fault->kind == Fault::Kind::GzipCut) {
        std::string coded = body->empty() ? std::string() : gzipOf(body->size(), *body);
        // The cut is limited to the stream's size, as the unsigned subtraction would otherwise
        // wrap: dropping 100 bytes from 40 leaves none.
        coded.resize(coded.size() - std::min(coded.size(), fault->chunk));
        res.set_header("Content-Encoding", "gzip");
        res.set_content(coded, "application/octet-stream");
        return;
    }
    Fault f = *fault;
    // Sleeps in steps of 10 ms so that stop() is noticed soon; a pause is rounded up to a whole
    // step, 35 ms becoming 40.
    auto sleepMs = [this](int ms) {
        for (int waited = 0; waited < ms && !stopping_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    switch (f.kind) {
        case Fault::Kind::Slow:
            res.set_content_provider(body->size(), "application/octet-stream",
                                     [body, f, sleepMs](size_t offset, size_t, httplib::DataSink& sink) {
                                         // A step of 0 means the whole file at once. A 10-byte
                                         // file in steps of 4 goes out as 4, 4 and 2, with a pause
                                         // before the second and third.
                                         size_t n = std::min(f.chunk ? f.chunk : body->size(), body->size() - offset);
                                         if (offset > 0) sleepMs(f.delayMs);
                                         sink.write(body->data() + offset, n);
                                         return true;
                                     });
            break;
        case Fault::Kind::Stall:
            res.set_content_provider(body->size(), "application/octet-stream",
                                     [body, f, sleepMs](size_t offset, size_t, httplib::DataSink& sink) {
                                         // With 4 bytes before the silence, the first call sends
                                         // them and the second sleeps, then sends the rest. With 0
                                         // the silence comes before any of the body; with the
                                         // file's size or more there is none.
                                         if (offset == 0 && f.chunk > 0) {
                                             sink.write(body->data(), std::min(f.chunk, body->size()));
                                             return true;
                                         }
                                         sleepMs(f.delayMs);
                                         sink.write(body->data() + offset, body->size() - offset);
                                         return true;
                                     });
            break;
        case Fault::Kind::Drop:
            // Chunked coding announces no length, so the client can tell the cut only by the
            // missing final chunk.
            res.set_chunked_content_provider("application/octet-stream",
                                             [body, f](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= f.chunk) return false;  // cut the connection
                                                 sink.write(body->data(), std::min(f.chunk, body->size()));
                                                 return true;
                                             });
            break;
        case Fault::Kind::Short:
            // The file's full size is announced: for 10 bytes with a limit of 4, the client gets 4
            // and then the end. A limit at or above the file's size leaves nothing out.
            res.set_content_provider(body->size(), "application/octet-stream",
                                     [body, f](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= f.chunk) return false;  // close before the end
                                         sink.write(body->data(), std::min(f.chunk, body->size()));
                                         return true;
                                     });
            break;
        // The remaining kinds have already been answered above.
        default: break;
    }
}

}  // namespace hm
