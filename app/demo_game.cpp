/*
 * Records how far a run has come and brings up its game server. Launcher and session events pass
 * through phaseOf, which gives a phase name or null, and named phases are appended once, in order
 * of first arrival, under a mutex shared with the readers. Session errors arrive separately, as
 * log lines. For the server, launch comes first and settle later, which waits for it and points
 * Network at its gateway.
 */
#include "app/demo_game.h"

#include <cstdio>

#include "network/network.h"

namespace hm {

namespace {

using Launch = LaunchEvent::Kind;
using Session = SessionEvent::Kind;

// The phases the launcher and the channel login bridge report.
const char* phaseOf(Launch kind) {
    // The walk-through waits for these names by their text, so a name changed here must change
    // there too. Kinds that only feed a counter or a flag fall to the default and add no phase.
    switch (kind) {
        case Launch::Extraction: return "extraction";
        case Launch::VersionCheck: return "version check";
        case Launch::UpdateDownload: return "update download";
        case Launch::ModuleLoading: return "module loading";
        case Launch::ModuleRunning: return "module running";
        case Launch::ChannelLogin: return "channel login";
        case Launch::QuitGame: return "quit game";  // a channel without an exit dialog leaves it to the module
        case Launch::ExitDialog: return "exit dialog";
        case Launch::ApplicationEnds: return "exit";
        default: return nullptr;
    }
}

// The phases of the sample game's session, by the routes of its protocol.
const char* phaseOf(const SessionEvent& e) {
    switch (e.kind) {
        case Session::ConnectorNamed: return "gateway";
        case Session::Entered: return "connector";
        case Session::Answered:
            // A login answered with 500, say, records nothing, so the wait for the game login goes
            // on; the line-up answer counts whatever its code.
            if (e.route == "connector.entry.login") return e.code == 200 ? "game login" : nullptr;
            return e.route == "connector.lineup.get" ? "line-up from the server" : nullptr;
        // The request; its answer and the push may come in either order.
        case Session::RequestSent: return e.route == "connector.lineup.save" ? "line-up saved" : nullptr;
        case Session::Pushed: return e.route == "onLineup" ? "server push" : nullptr;
    }
    return nullptr;
}

}  // namespace

// The handlers hold a bare this, so the returned subscriptions must not outlive the object.
std::vector<Subscription> DemoPhases::listen() {
    std::vector<Subscription> out;
    out.push_back(LaunchEvents::subscribe([this](const LaunchEvent& e) { launchEvent(e); }));
    out.push_back(SessionEvents::subscribe([this](const SessionEvent& e) { sessionEvent(e); }));
    return out;
}

void DemoPhases::launchEvent(const LaunchEvent& e) {
    std::lock_guard lock(mutex_);
    if (e.kind == Launch::FileStored) ++files_;
    if (e.kind == Launch::ChannelLoginFailed) loginFailed_ = true;
    // A login that succeeds after a failed one clears the flag, so only the latest outcome counts.
    if (e.kind == Launch::ChannelLogin) loginFailed_ = false;
    if (e.kind == Launch::PackDownloadStarted) packStarted_ = true;
    if (const char* phase = phaseOf(e.kind)) reachLocked(phase);
}

void DemoPhases::sessionEvent(const SessionEvent& e) {
    std::lock_guard lock(mutex_);
    if (e.kind == Session::Answered) ++requests_;
    if (e.kind == Session::Pushed) ++pushes_;
    if (const char* phase = phaseOf(e)) reachLocked(phase);
}

void DemoPhases::reach(const std::string& phase) {
    std::lock_guard lock(mutex_);
    reachLocked(phase);
}

// The caller must hold mutex_. Entries are only appended, never moved, because the demo's step
// mode remembers its place in the list by index.
void DemoPhases::reachLocked(const std::string& phase) {
    if (!seen(phase)) reached_.push_back(phase);
}

// The sample module reports its session's failures in its log only.
void DemoPhases::write(LogLevel level, std::string_view line) {
    // rfind from position 0 tests for the prefix alone. A later matching line replaces the earlier
    // one, and the stored text keeps its prefix.
    if (level != LogLevel::Error || line.rfind("GameSession: ", 0) != 0) return;
    std::lock_guard lock(mutex_);
    sessionError_ = line;
}

bool DemoPhases::channelLoginFailed() const {
    std::lock_guard lock(mutex_);
    return loginFailed_;
}

bool DemoPhases::packDownloadStarted() const {
    std::lock_guard lock(mutex_);
    return packStarted_;
}

bool DemoPhases::seen(const std::string& phase) const {
    for (auto& p : reached_)
        if (p == phase) return true;
    return false;
}

bool DemoPhases::has(const std::string& phase) const {
    std::lock_guard lock(mutex_);
    return seen(phase);
}

std::string DemoPhases::sessionError() const {
    std::lock_guard lock(mutex_);
    return sessionError_;
}

// Returns a copy, so the caller can walk the list while events go on adding to it.
std::vector<std::string> DemoPhases::reached() const {
    std::lock_guard lock(mutex_);
    return reached_;
}

std::string DemoPhases::summary(double seconds) const {
    std::lock_guard lock(mutex_);
    std::string phases;
    for (auto& p : reached_) phases += (phases.empty() ? "" : ", ") + p;
    char tail[160];
    // Only the numbers go through the fixed buffer; the phase list has no set length and stays in
    // a string. Two phases may read: ran 2 phases: extraction, version check; 3 files, 0 requests,
    // 0 pushes, 1.5 s.
    std::snprintf(tail, sizeof tail, "; %d files, %d requests, %d pushes, %.1f s", files_, requests_, pushes_, seconds);
    return "demo: ran " + std::to_string(reached_.size()) + " phases: " + phases + tail;
}

// True means started, not ready to take a login: settle must follow before the ports are used.
bool DemoGame::launch(const GameServerOptions& options) {
    if (server_.launch(options)) return true;
    Log::warning("demo: no game server: " + server_.why() + "; the demo runs up to the channel login");
    return false;
}

bool DemoGame::settle() {
    if (!server_.awaitReady()) {
        Log::warning("demo: no game server: " + server_.why() + "; the demo runs up to the channel login");
        return false;
    }
    // Set only once the server is ready, so a failed start leaves Network's gateway as it was.
    Network::_Gateway_Host = "127.0.0.1";
    Network::_Gateway_Port = server_.gatePort();
    Log::info("demo: game server on 127.0.0.1, gateway " + std::to_string(server_.gatePort()) + ", connector " +
              std::to_string(server_.connectorPort()));
    return true;
}

}  // namespace hm
