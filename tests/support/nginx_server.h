// Runs nginx from the system's packages as a test's static web server: a configuration written
// into a folder of the test (prefix, logs, temporary paths, pid file), 127.0.0.1 only, no root
// needed and no system service touched; stopped by its process id. `servers` are the http
// block's server sections, written after the common settings (gzip for text, an access log
// that records port, path, status, protocol and gzip ratio).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace hm::test {

// A port that nothing listens on right now (bound once to port 0, then given back).
inline unsigned short freeLoopbackPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

inline bool acceptingOn(unsigned short port) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    asio::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    return !ec;
}

class NginxServer {
public:
    // The nginx executable, or empty when the system has none.
    static std::string binary() {
        for (const char* p : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
            if (::access(p, X_OK) == 0) return p;
        return {};
    }

    NginxServer(std::string prefix) : prefix_(std::move(prefix)) {}
    ~NginxServer() { stop(); }

    // Starts nginx and waits until every port in `ports` accepts; false (with the error log
    // readable through errorLog()) when it does not come up.
    bool start(const std::string& servers, const std::vector<unsigned short>& ports) {
        namespace fs = std::filesystem;
        fs::create_directories(prefix_ + "/tmp");
        std::ofstream conf(prefix_ + "/nginx.conf");
        conf << "worker_processes 1;\n"
             << "error_log " << prefix_ << "/error.log;\n"
             << "pid " << prefix_ << "/nginx.pid;\n"
             << "events { worker_connections 64; }\n"
             << "http {\n"
             << "  log_format hm '$server_port $uri $status $server_protocol $gzip_ratio';\n"
             << "  access_log " << prefix_ << "/access.log hm;\n"
             << "  client_body_temp_path " << prefix_ << "/tmp/body;\n"
             << "  proxy_temp_path " << prefix_ << "/tmp/proxy;\n"
             << "  fastcgi_temp_path " << prefix_ << "/tmp/fastcgi;\n"
             << "  uwsgi_temp_path " << prefix_ << "/tmp/uwsgi;\n"
             << "  scgi_temp_path " << prefix_ << "/tmp/scgi;\n"
             << "  types { text/plain txt; image/png png; application/json json; }\n"
             << "  default_type application/octet-stream;\n"
             << "  gzip on; gzip_types text/plain; gzip_min_length 1;\n"
             << servers << "}\n";
        conf.close();
        std::string exe = binary();
        std::string confPath = prefix_ + "/nginx.conf";
        fs::remove(prefix_ + "/nginx.pid");
        std::string prefixArg = prefix_ + "/";
        const char* argv[] = {exe.c_str(), "-p", prefixArg.c_str(), "-c", confPath.c_str(), "-g", "daemon off;", nullptr};
        if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = 0;
            return false;
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {  // it gave up (a port taken, a bad line)
                pid_ = 0;
                return false;
            }
            // nginx names itself in its pid file only once it holds every port it listens on: a
            // port that accepts before that may be another program's, which took it between the
            // choice of the port and this start (nginx then retries its bind for a while, and gives up).
            bool all = read(prefix_ + "/nginx.pid").rfind(std::to_string(pid_), 0) == 0;
            for (auto p : ports) all = all && acceptingOn(p);
            if (all) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
    }

    std::string accessLog() const { return read(prefix_ + "/access.log"); }
    std::string errorLog() const { return read(prefix_ + "/error.log"); }

private:
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string prefix_;
    pid_t pid_ = 0;
};

}  // namespace hm::test
