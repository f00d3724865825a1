// Starts the pinus test server (tests/interop/pinus-server) in a process group of its own and
// stops the whole group. The server runs from a copy of its folder whose configuration names
// ports the harness picked free on 127.0.0.1, so that runs side by side never meet; ready once
// the gate and the connector accept. Its packages come from HM_PINUS_DEPS (installed there by
// scripts/setup.sh).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <asio.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/pomelo_peer.h"
#include "support/temp_dir.h"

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
        // Ports: the master, the gate's and the connector's inner ones, and their client ports.
        std::array<int, 5> ports{};
        {
            asio::io_context io;
            std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> held;
            for (int& p : ports) {
                held.push_back(std::make_unique<asio::ip::tcp::acceptor>(
                    io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)));
                p = held.back()->local_endpoint().port();
            }
        }
        gatePort_ = ports[2];
        connectorPort_ = ports[4];
        dir_ = std::make_unique<TempDir>();
        std::filesystem::copy(folder, dir_->path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        auto server = [](const char* kind, int port, int clientPort) {
            return std::string("[{ \"id\": \"") + kind + "-server-1\", \"host\": \"127.0.0.1\", \"port\": " +
                   std::to_string(port) + ", \"clientHost\": \"127.0.0.1\", \"clientPort\": " + std::to_string(clientPort) +
                   ", \"frontend\": true }]";
        };
        std::ofstream(dir_->path() + "/config/master.json")
            << R"({ "development": { "id": "master-server-1", "host": "127.0.0.1", "port": )" << ports[0] << " } }";
        std::ofstream(dir_->path() + "/config/servers.json")
            << "{ \"development\": { \"gate\": " << server("gate", ports[1], ports[2])
            << ", \"connector\": " << server("connector", ports[3], ports[4]) << " } }";

        std::string command = "cd '" + dir_->path() + "' && NODE_PATH='" HM_PINUS_DEPS "/node_modules' " + environment +
                              " exec node app.js env=development";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        int rc = posix_spawn(&pid_, "/bin/sh", nullptr, &attr, const_cast<char**>(argv), environ);
        posix_spawnattr_destroy(&attr);
        return rc == 0 && eventually([&] { return accepting(gatePort_) && accepting(connectorPort_); }, 30);
    }
    int gatePort() const { return gatePort_; }
    int connectorPort() const { return connectorPort_; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        if (!eventually([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5)) {
            ::kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ::kill(-pid_, SIGKILL);  // any child left behind
        pid_ = 0;
        dir_.reset();
    }
    ~PinusServer() { stop(); }

private:
    pid_t pid_ = 0;
    int gatePort_ = 0, connectorPort_ = 0;
    std::unique_ptr<TempDir> dir_;
};

}  // namespace hm::test
