// The sample game server of the demo (examples/game-server, on pinus under Node.js) as child
// processes: its master and, started at the same moment beside it, its gate and connector (each
// Node's own start and pinus's loading run side by side, not one after the other), in a process
// group of their own so that stopping it ends all of them. It binds loopback ports of the system's
// choosing and notes the ones it listens on; the accounts the simulated channel issues are handed
// over in a file. It is launched and waited for apart, so a caller may do other work while Node
// starts. It says in one line why it cannot start (Node.js or pinus missing, a server that ends or
// does not come up in time).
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
    // A folder of this user's where the server keeps its modules' compiled code between starts
    // (created when missing); empty: none, each start compiles them.
    std::string codeCache;
};

class GameServer {
public:
    GameServer() = default;
    ~GameServer() { stop(); }
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // launch() and then awaitReady(waitSeconds).
    bool start(const GameServerOptions& options, double waitSeconds = 30);
    // Starts the server's process and returns at once; false with why() set when it cannot run.
    bool launch(const GameServerOptions& options);
    // Whether its gate and connector have said that every server of the app has started, with
    // the ports they listen on, and accept connections there. Does not wait; false with why()
    // set once the server has ended.
    bool ready();
    // Waits until ready(); false with why() set (and the server stopped) when it ends or does
    // not come up within `waitSeconds` of now.
    bool awaitReady(double waitSeconds = 30);
    // Ends the server's processes and waits for them (at most a few seconds, then kills them).
    void stop();
    // Tells the server's processes to end and returns at once; stop() then waits for them.
    void askToStop();
    bool running() const { return pids_[0] > 0; }

    // Known once ready() has said so; 0 before.
    int gatePort() const { return ready_ ? ports_[0] : 0; }
    int connectorPort() const { return ready_ ? ports_[1] : 0; }
    const std::string& why() const { return why_; }
    // The record of saved line-ups (lineups.json), or empty when nothing was saved yet.
    std::string savedRecord() const;
    std::string output() const;  // what the server printed

private:
    bool spawn(int which, const std::vector<std::string>& args, std::vector<std::string> env, const std::string& out);
    // Whether one of the processes has ended (reaped, its pid cleared); names it in why_.
    bool anEnded();

    static constexpr const char* kServers[3] = {"master", "gate", "connector"};
    pid_t pids_[3] = {};  // master (the process group's leader), gate, connector
    int ports_[2] = {};  // gate, connector: as their notes say
    bool ready_ = false;
    std::string runDir_, why_;
};

// Adds the accounts (uid, token) to a game server's accounts file, replacing a uid's old token
// and keeping the others; written through a temporary file and a rename, readable by its owner
// only. Throws std::runtime_error when the file exists and is not such a list.
void addGameServerAccounts(const std::string& file, const std::vector<std::pair<std::string, std::string>>& accounts);

// Whether a Node.js interpreter can be started ("node" on the PATH).
bool nodeAvailable();

// The client port in a frontend's note that every server has started ({"pid": .., "port": ..}),
// or 0 when the text is not such a note.
int startedNotePort(const std::string& note);

}  // namespace hm
