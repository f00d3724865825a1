// A small HTTP server for tests and the demo: it serves a folder on 127.0.0.1 and can be told to
// misbehave for a given path (a chosen status, a slow, trickling or stalled body, a
// connection dropped in the middle of the body, a body shorter than its Content-Length, a
// Content-Length that lies, a small gzip body that inflates to a huge one, a gzip body cut short
// with a Content-Length that matches the cut). Paths that would
// leave the folder are answered 404.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace hm {

class DevHttpServer {
public:
    struct Fault {
        enum class Kind { Status, Slow, Stall, Drop, Short, Content, Announce, GzipBomb, GzipCut } kind = Kind::Status;
        int status = 500;       // Status
        std::size_t chunk = 0;  // Slow: bytes per step; Stall, Drop, Short: bytes sent before; GzipCut: bytes left out
        int delayMs = 0;        // Slow: pause between steps; Stall: how long to stay silent
        std::string content;    // Content, Status, Announce: the body
        std::uint64_t length = 0;  // Announce: the Content-Length announced; GzipBomb: inflated size
    };

    explicit DevHttpServer(std::string folder);
    ~DevHttpServer();
    DevHttpServer(const DevHttpServer&) = delete;
    DevHttpServer& operator=(const DevHttpServer&) = delete;

    // Listens on 127.0.0.1 at the given port (0: any free port); returns the port.
    int start(int port = 0);
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& folder() const { return folder_; }

    // Faults by request path ("/Hollowmere/Md5.txt").
    // Answers with this status (any, 1xx excepted) and body ("fault <status>" when empty); a 3xx
    // answer has no Location.
    void failWith(const std::string& path, int status, const std::string& body = "");
    void slowBody(const std::string& path, std::size_t bytesPerStep, int delayMs);
    void stallBody(const std::string& path, std::size_t bytesBefore, int silentMs);
    void dropMidBody(const std::string& path, std::size_t bytesBefore);  // chunked, then cut
    void shortBody(const std::string& path, std::size_t bytesSent);      // full Content-Length, fewer bytes
    // Announces `announced` bytes, sends `body` and closes the connection.
    void announceLength(const std::string& path, std::uint64_t announced, const std::string& body);
    // A gzip-encoded answer (Content-Encoding: gzip) whose body inflates to `inflated` zero bytes.
    void gzipBomb(const std::string& path, std::uint64_t inflated);
    // The file gzip-encoded, without the last `dropped` bytes of its coded stream, with a
    // Content-Length of what is sent: the answer ends cleanly, its coded stream does not.
    void gzipCut(const std::string& path, std::size_t dropped);
    // One byte every `intervalMs` of the file (a slow body of one-byte steps).
    void trickle(const std::string& path, int intervalMs) { slowBody(path, 1, intervalMs); }
    // Answers the path with this text (200), whatever the folder holds.
    void answerWith(const std::string& path, const std::string& content);
    void clearFaults();
    // Holds every answer back this long, as a round trip to a distant server would.
    void delayEveryAnswer(int ms) { answerDelayMs_ = ms; }

    int requestCount(const std::string& path) const;
    // Distinct client connections seen so far (keep-alive reuses one).
    int connectionCount() const;

private:
    void serve(const std::string& path, void* request, void* response);
    std::string folder_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, int> requests_;
    std::set<std::pair<std::string, int>> connections_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answerDelayMs_{0};
};

}  // namespace hm
