// The demo's game side: the sample game server launched beside the launcher's first phases (when
// Node.js and pinus are there), with the accounts the simulated channel issues, waited for and
// the gateway pointed at it only when the game login needs it; and the record of the
// walk-through's phases, for the demo's one-line summary.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/game_server.h"
#include "launcher/launch_events.h"
#include "network/session_events.h"
#include "platform/system/log.h"

namespace hm {

// Records which phases of a phone's first minute have run and in what order, and counts the
// files, requests and pushes they made: from the launcher's and the session's events, and from
// the demo's own acts (pressing the update offer, the drag, the back key). Of the log it reads
// only the sample module's session errors, which a stop quotes to say why a phase did not come.
class DemoPhases : public LogSink {
public:
    // The launcher's and the session's events reach the record while these live.
    std::vector<Subscription> listen();
    void launchEvent(const LaunchEvent& event);
    void sessionEvent(const SessionEvent& event);
    void reach(const std::string& phase);  // a phase that is the demo's own act
    void write(LogLevel level, std::string_view line) override;

    std::vector<std::string> reached() const;  // in the order they were first seen
    bool has(const std::string& phase) const;
    std::string summary(double seconds) const;
    // The session's last error line ("GameSession: ..."), or "".
    std::string sessionError() const;
    // The channel reported a failed login, and no login has come since.
    bool channelLoginFailed() const;
    // The module has started the background resource-pack download.
    bool packDownloadStarted() const;

private:
    void reachLocked(const std::string& phase);
    bool seen(const std::string& phase) const;  // with the lock held
    mutable std::mutex mutex_;
    std::vector<std::string> reached_;
    int files_ = 0, requests_ = 0, pushes_ = 0;
    std::string sessionError_;
    bool loginFailed_ = false, packStarted_ = false;
};

class DemoGame {
public:
    // Starts the game server's process and returns at once; false (said in one log line) when it
    // cannot run, and the demo goes on up to the channel login.
    bool launch(const GameServerOptions& options);
    // Waits until the launched server is up and points the session's gateway at it; false (said
    // in one log line) when it does not come up.
    bool settle();
    // launch() and settle().
    bool start(const GameServerOptions& options) { return launch(options) && settle(); }
    void stop() { server_.stop(); }
    void askToStop() { server_.askToStop(); }
    bool running() const { return server_.running(); }
    const GameServer& server() const { return server_; }

private:
    GameServer server_;
};

}  // namespace hm
