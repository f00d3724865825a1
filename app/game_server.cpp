#include "app/game_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/system/files.h"

extern char** environ;

namespace hm {

namespace {

bool accepting(int port) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    asio::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    return !ec;
}

}  // namespace

bool nodeAvailable() {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/node").c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

int startedNotePort(const std::string& note) {
    const nlohmann::json value = nlohmann::json::parse(note, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return 0;
    auto port = value.find("port");
    if (port == value.end() || !port->is_number_integer()) return 0;
    const auto p = port->get<std::int64_t>();
    return p > 0 && p <= 65535 ? static_cast<int>(p) : 0;
}

bool GameServer::start(const GameServerOptions& o, double waitSeconds) {
    return launch(o) && awaitReady(waitSeconds);
}

bool GameServer::launch(const GameServerOptions& o) {
    namespace fs = std::filesystem;
    stop();
    why_.clear();
    ready_ = false;
    if (!nodeAvailable()) {
        why_ = "Node.js is not installed (scripts/setup.sh installs it): the sample game server cannot run";
        return false;
    }
    if (!fs::exists(o.nodeModules + "/pinus")) {
        why_ = "pinus is not installed in " + o.nodeModules + " (scripts/setup.sh installs it)";
        return false;
    }
    runDir_ = o.runDir;
    fs::create_directories(runDir_ + "/data");
    // The notes of an earlier run in this folder would say "started" too early.
    for (const char* server : {"gate", "connector"}) {
        std::error_code ec;
        fs::remove(runDir_ + "/base/" + server + ".started", ec);
    }
    nlohmann::json accounts = nlohmann::json::array();
    for (auto& [uid, token] : o.accounts) accounts.push_back({{"uid", uid}, {"token", token}});
    files::writeAtomic(runDir_ + "/accounts.json", accounts.dump());
    // No HM_GAME_PORTS: every server binds a port the system picks and notes it, so no other
    // process can take a port between its choice and its use.
    std::vector<std::string> env = {
        "HM_GAME_BASE=" + runDir_ + "/base",
        "HM_GAME_ACCOUNTS=" + runDir_ + "/accounts.json", "HM_GAME_DATA=" + runDir_ + "/data",
        "NODE_PATH=" + o.nodeModules, "HM_GAME_PARENT=" + std::to_string(::getpid()),
    };
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("HM_GAME_", 0) != 0 && std::string(*e).rfind("NODE_PATH=", 0) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string script = o.serverDir + "/app.js", out = runDir_ + "/server.log";
    std::string node = "node", envArg = "env=development";
    char* argv[] = {node.data(), script.data(), envArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    int rc = posix_spawnp(&pid_, "node", &actions, &attr, argv, envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = 0;
        why_ = "cannot start node: " + std::string(std::strerror(rc));
        return false;
    }
    return true;
}

bool GameServer::ready() {
    if (ready_) return true;
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        why_ = "the sample game server ended at start: " + output();
        return false;
    }
    int ports[2] = {};
    const char* servers[] = {"gate", "connector"};
    for (int i = 0; i < 2; ++i) {
        std::string note;
        try {
            note = files::readText(runDir_ + "/base/" + servers[i] + ".started");
        } catch (const std::exception&) {
            return false;  // not written yet
        }
        if (!(ports[i] = startedNotePort(note))) return false;
    }
    if (!accepting(ports[0]) || !accepting(ports[1])) return false;
    ports_[0] = ports[0];
    ports_[1] = ports[1];
    ready_ = true;
    return true;
}

bool GameServer::awaitReady(double waitSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (!ready()) {
        if (pid_ <= 0) return false;
        if (std::chrono::steady_clock::now() >= end) {
            why_ = "the sample game server did not start in time: " + output();
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void GameServer::stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(-pid_, SIGKILL);  // the gate and connector processes the master started
    pid_ = 0;
    ready_ = false;
}

std::string GameServer::savedRecord() const {
    try {
        return files::readText(runDir_ + "/data/lineups.json");
    } catch (const std::exception&) {
        return {};
    }
}

std::string GameServer::output() const {
    try {
        std::string s = files::readText(runDir_ + "/server.log");
        return s.size() > 2000 ? s.substr(s.size() - 2000) : s;
    } catch (const std::exception&) {
        return {};
    }
}

void addGameServerAccounts(const std::string& file, const std::vector<std::pair<std::string, std::string>>& accounts) {
    nlohmann::json list = nlohmann::json::array();
    if (files::isFile(file)) {
        list = nlohmann::json::parse(files::readText(file), nullptr, false);
        if (!list.is_array()) throw std::runtime_error(file + " does not hold a list of accounts");
    }
    for (auto& [uid, token] : accounts) {
        nlohmann::json kept = nlohmann::json::array();
        for (auto& a : list)
            if (!(a.is_object() && a.contains("uid") && a["uid"].is_string() && a["uid"] == uid)) kept.push_back(a);
        kept.push_back({{"uid", uid}, {"token", token}});
        list = std::move(kept);
    }
    files::createDirectories(files::parentFolder(file));
    files::writeAtomic(file, list.dump());
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

}  // namespace hm
