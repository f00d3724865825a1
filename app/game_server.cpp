/*
 * Runs the sample game server as three node processes that share one run folder and one process
 * group. launch() clears the notes of earlier runs, writes the accounts and spawns the master,
 * then the other two; ready() looks once whether the gate and the connector have noted their ports
 * and accept connections, and awaitReady() repeats that up to a limit. stop() ends the processes
 * and reaps them, and launch() calls it first. A pid of 0 in pids_ means there is no process to
 * signal or wait for, and why_ keeps the reason for a failure.
 */
#include "app/game_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/system/files.h"

extern char** environ;

namespace hm {

namespace {

// Tries a real connection, since a noted port alone does not show that the server answers. The
// error_code form reports a refusal without throwing, and the socket closes on return.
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
    // Goes through PATH entry by entry; the last one has no colon after it, so the end of the
    // string closes it. Empty entries are skipped.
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
    // A half-written note does not parse and gives 0, just like a missing port, so ready() simply
    // looks again later. {"port": 3010} gives 3010; "3010" as a string or 70000 gives 0.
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
    // Throws when the folder cannot be made, so launch() can end by an exception as well as by
    // false.
    fs::create_directories(runDir_ + "/data");
    // The notes of an earlier run in this folder would say "started" too early.
    for (const char* server : {"gate", "connector"}) {
        std::error_code ec;
        fs::remove(runDir_ + "/base/" + server + ".started", ec);
    }
    nlohmann::json accounts = nlohmann::json::array();
    // Two-element lists that begin with a string become the members of a JSON object here, so each
    // account is {"uid": ..., "token": ...}.
    for (auto& [uid, token] : o.accounts) accounts.push_back({{"uid", uid}, {"token", token}});
    files::writeAtomic(runDir_ + "/accounts.json", accounts.dump());
    // This run's name for the master's note that the configuration is written: the gate and the
    // connector start before the master has a word to say, and must not read an earlier run's.
    static std::atomic<unsigned> runs{0};
    // The pid tells processes apart and the counter tells launches within one process apart:
    // process 4242 uses 4242-1, then 4242-2.
    const std::string run = std::to_string(::getpid()) + "-" + std::to_string(++runs);
    const std::string note = runDir_ + "/base/config/written-by-" + run;
    {
        std::error_code ec;
        // Pids come round again, so an earlier process may have left a note of this very name in
        // the folder.
        fs::remove(note, ec);
    }
    // No HM_GAME_PORTS: every server binds a port the system picks and notes it, so no other
    // process can take a port between its choice and its use.
    std::vector<std::string> env = {
        "HM_GAME_BASE=" + runDir_ + "/base",
        "HM_GAME_ACCOUNTS=" + runDir_ + "/accounts.json", "HM_GAME_DATA=" + runDir_ + "/data",
        "NODE_PATH=" + o.nodeModules, "HM_GAME_PARENT=" + std::to_string(::getpid()),
    };
    if (!o.codeCache.empty()) env.push_back("HM_GAME_CODE_CACHE=" + o.codeCache);
    // Inherited HM_GAME_ variables and NODE_PATH are dropped, so the values set above are the only
    // ones and a setting from the caller's shell cannot reach the servers.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("HM_GAME_", 0) != 0 && std::string(*e).rfind("NODE_PATH=", 0) != 0) env.push_back(*e);
    const std::string script = o.serverDir + "/app.js", out = runDir_ + "/server.log";
    files::writeAtomic(out, "");  // the three append their lines to it
    auto with = [&env](std::vector<std::string> more) {
        more.insert(more.end(), env.begin(), env.end());
        return more;
    };
    // The master goes first because the other two join the process group it leads. If this fails
    // nothing is running yet, so there is nothing to stop.
    if (!spawn(0, {script, "env=development"}, with({"HM_GAME_RUN=" + run, "HM_GAME_FRONTENDS=beside"}), out))
        return false;
    for (int i = 1; i < 3; ++i)
        if (!spawn(i, {script, "env=development", std::string("server=") + kServers[i]}, with({"HM_GAME_CONFIGURED=" + note}),
                   out)) {
            // Ends the processes already spawned, so a failed launch leaves none behind; stop()
            // does not touch why_, which keeps spawn()'s reason.
            stop();
            return false;
        }
    return true;
}

// Process 0 leads a new process group; the others join it.
bool GameServer::spawn(int which, const std::vector<std::string>& args, std::vector<std::string> env,
                       const std::string& out) {
    std::vector<std::string> argStrings = {"node"};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // These hold bare pointers into argStrings and env, so both must stay unchanged until
    // posix_spawnp() has returned. The null at the end of each marks where the list stops.
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Append mode makes each write go to the current end of the file, so the three processes do
    // not overwrite one another's lines.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 gives the child a group numbered by its own pid, so pids_[0] is also the group's id,
    // which askToStop() and stop() rely on.
    posix_spawnattr_setpgroup(&attr, which == 0 ? 0 : pids_[0]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "node", &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp() returns the error number itself, so it is rc that goes to strerror().
    if (rc != 0) {
        why_ = "cannot start node for the game server's " + std::string(kServers[which]) + ": " + std::strerror(rc);
        return false;
    }
    pids_[which] = pid;
    return true;
}

bool GameServer::anEnded() {
    for (int i = 0; i < 3; ++i)
        if (pids_[i] > 0 && waitpid(pids_[i], nullptr, WNOHANG) == pids_[i]) {
            // waitpid() has reaped the process, so its pid may be given to another one. Clearing
            // it keeps stop() from signalling a stranger.
            pids_[i] = 0;
            why_ = std::string("the sample game server's ") + kServers[i] + " ended at start: " + output();
            return true;
        }
    return false;
}

bool GameServer::ready() {
    if (ready_) return true;
    if (pids_[0] <= 0) return false;
    // One ended process fails the whole start, so the others are stopped too. This is checked
    // before the notes, so a crash is reported at once and not as a timeout.
    if (anEnded()) {
        const std::string why = why_;
        stop();
        why_ = why;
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
    // Stored only once both servers accept, so a half-finished start does not change ports_.
    ports_[0] = ports[0];
    ports_[1] = ports[1];
    ready_ = true;
    return true;
}

bool GameServer::awaitReady(double waitSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (!ready()) {
        // ready() has given up and stopped the processes, with the reason in why_; waiting on
        // would only replace it with a timeout.
        if (pids_[0] <= 0) return false;
        if (std::chrono::steady_clock::now() >= end) {
            // The log is read into why_ before the stop, so its tail shows the state at the time
            // limit and not the shutdown.
            why_ = "the sample game server did not start in time: " + output();
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));  // the game login waits on this
    }
    return true;
}

void GameServer::askToStop() {
    for (pid_t pid : pids_)
        if (pid > 0) ::kill(pid, SIGTERM);
    // A negative pid signals the whole process group. Nothing is waited for here, so stop() is
    // still needed to reap the processes.
    if (pids_[0] > 0) ::kill(-pids_[0], SIGTERM);  // and whatever the master started itself
}

void GameServer::stop() {
    if (pids_[0] <= 0 && pids_[1] <= 0 && pids_[2] <= 0) return;
    // Remembered now, because the loop below sets pids_[0] to 0 before the group is signalled for
    // the last time.
    const pid_t group = pids_[0] > 0 ? pids_[0] : 0;
    askToStop();
    // One limit of 5 s for all three together, not for each. A process still running after it is
    // killed, and the waitpid() that follows reaps it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (pid_t& pid : pids_) {
        while (pid > 0 && waitpid(pid, nullptr, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pid = 0;
    }
    if (group) ::kill(-group, SIGKILL);  // anything of the group that outlived its parent
    ready_ = false;
}

// Gives "" when there is no record to read, which is the case until a line-up has been saved.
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
        // Keeps the end, where the latest lines stand: of 5000 bytes, the last 2000.
        return s.size() > 2000 ? s.substr(s.size() - 2000) : s;
    } catch (const std::exception&) {
        return {};
    }
}

// Adds accounts to the list in a file, or starts the list when there is no file. An account whose
// uid is already there is replaced and moves to the end, so repeating a call adds no duplicates;
// other entries are kept as they are.
void addGameServerAccounts(const std::string& file, const std::vector<std::pair<std::string, std::string>>& accounts) {
    nlohmann::json list = nlohmann::json::array();
    if (files::isFile(file)) {
        list = nlohmann::json::parse(files::readText(file), nullptr, false);
        // Text that does not parse ends up here too. Throwing before the write leaves the file's
        // content as it was.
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
    // The file holds login tokens, so it ends up readable and writable by its owner alone,
    // whatever its mode was.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

}  // namespace hm
