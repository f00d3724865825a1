// Starts the pinus test server (tests/interop/pinus-server) in a process group of its own and
// stops the whole group; ready once the gate (14011) and the connector (14012) accept. Its
// packages come from HM_PINUS_DEPS (installed there by scripts/setup.sh).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <asio.hpp>

#include <string>

#include "support/pomelo_peer.h"

extern char** environ;

namespace hm::test {

inline bool accepting(int port) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    asio::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    return !ec;
}

class PinusServer {
public:
    // `environment` goes before the command, e.g. "HM_USE_DICT=1".
    bool start(const std::string& folder, const std::string& environment = "") {
        std::string command = "cd '" + folder + "' && NODE_PATH='" HM_PINUS_DEPS "/node_modules' " + environment +
                              " exec node app.js env=development";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        int rc = posix_spawn(&pid_, "/bin/sh", nullptr, &attr, const_cast<char**>(argv), environ);
        posix_spawnattr_destroy(&attr);
        return rc == 0 && eventually([] { return accepting(14011) && accepting(14012); }, 30);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        if (!eventually([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5)) {
            ::kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ::kill(-pid_, SIGKILL);  // any child left behind
        pid_ = 0;
    }
    ~PinusServer() { stop(); }

private:
    pid_t pid_ = 0;
};

}  // namespace hm::test
