// The sample game server of the demo (examples/game-server, on pinus under Node.js) as a child
// process: five free loopback ports picked at start, its own process group so that stopping it
// ends every process it started, and the accounts the simulated channel issues handed over in a
// file. It says in one line why it cannot start (Node.js or pinus missing, a port not opening).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace hm {

struct GameServerOptions {
    std::string serverDir;    // examples/game-server
    std::string nodeModules;  // where pinus is installed (.deps/pinus/node_modules)
    std::string runDir;       // a folder of this run: configuration, accounts, saved line-ups
    std::vector<std::pair<std::string, std::string>> accounts;  // uid, token
};

class GameServer {
public:
    GameServer() = default;
    ~GameServer() { stop(); }
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Starts the server and waits until its gate and connector accept and say that every server
    // of the app has started; false with why() set when it does not come up within `waitSeconds`.
    bool start(const GameServerOptions& options, double waitSeconds = 30);
    void stop();
    bool running() const { return pid_ > 0; }

    int gatePort() const { return ports_[0]; }
    int connectorPort() const { return ports_[1]; }
    const std::string& why() const { return why_; }
    // The record of saved line-ups (lineups.json), or empty when nothing was saved yet.
    std::string savedRecord() const;
    std::string output() const;  // what the server printed

private:
    pid_t pid_ = 0;
    int ports_[5] = {};
    std::string runDir_, why_;
};

// Adds the accounts (uid, token) to a game server's accounts file, replacing a uid's old token
// and keeping the others; written through a temporary file and a rename, readable by its owner
// only. Throws std::runtime_error when the file exists and is not such a list.
void addGameServerAccounts(const std::string& file, const std::vector<std::pair<std::string, std::string>>& accounts);

// Whether a Node.js interpreter can be started ("node" on the PATH).
bool nodeAvailable();

}  // namespace hm
