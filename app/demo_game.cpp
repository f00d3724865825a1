#include "app/demo_game.h"

#include <cstdio>

#include "network/network.h"

namespace hm {

namespace {

// The phases of the walk-through and the log line that shows each has begun.
struct PhaseMark {
    const char* phase;
    const char* line;
};
constexpr PhaseMark kPhases[] = {
    {"extraction", "launcher: UnzipFile"},
    {"version check", "launcher: ChackVersion"},
    {"update offer", "demo: pressing the update prompt's button"},
    {"update download", "launcher: ChackLoad"},
    {"module loading", "launcher: LoadHotFixAssembly"},
    {"module running", "InitGame: the module takes over"},
    {"channel login", "ChannelLogin: SDKLogin"},
    {"gateway", "Network: the gateway names the connector"},
    {"connector", "GameSession: 连接服务器成功"},
    {"game login", "GameSession: logged in to the game server"},
    {"line-up from the server", "Lineup: team from the game server"},
    {"card dragged", " moves to slot "},
    {"line-up saved", "GameSession: saving the line-up: "},  // the request; its answer and the push may come in either order
    {"server push", "GameSession: the server confirmed line-up version"},
    {"resource pack", "demo: the background pack download has ended"},
    {"back key", "demo: the back key"},
    {"exit dialog", "channel (simulated): the exit dialog is open"},
    {"quit game", "ChannelLogin: QuitGame"},  // a channel without an exit dialog leaves it to the module
    {"exit", "channel (simulated): exit game: the application ends"},
    {"exit", "demo: the application ends after the module's QuitGame"},
};

bool contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

}  // namespace

void DemoPhases::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    if (level == LogLevel::Error && line.rfind("GameSession: ", 0) == 0) sessionError_ = line;
    for (const auto& m : kPhases)
        if (contains(line, m.line) && !seen(m.phase)) reached_.push_back(m.phase);
    if (line.rfind("end: ", 0) == 0) ++files_;
    if (line.rfind("GameSession: ", 0) == 0 && contains(line, " answered ")) ++requests_;
    if (contains(line, "GameSession: the server confirmed line-up version")) ++pushes_;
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

std::vector<std::string> DemoPhases::reached() const {
    std::lock_guard lock(mutex_);
    return reached_;
}

std::string DemoPhases::summary(double seconds) const {
    std::lock_guard lock(mutex_);
    std::string phases;
    for (auto& p : reached_) phases += (phases.empty() ? "" : ", ") + p;
    char tail[160];
    std::snprintf(tail, sizeof tail, "; %d files, %d requests, %d pushes, %.1f s", files_, requests_, pushes_, seconds);
    return "demo: ran " + std::to_string(reached_.size()) + " phases: " + phases + tail;
}

bool DemoGame::start(const GameServerOptions& options) {
    if (!server_.start(options)) {
        Log::info("demo: no game server: " + server_.why() + "; the demo runs up to the channel login");
        return false;
    }
    Network::_Gateway_Host = "127.0.0.1";
    Network::_Gateway_Port = server_.gatePort();
    Log::info("demo: game server on 127.0.0.1, gateway " + std::to_string(server_.gatePort()) + ", connector " +
              std::to_string(server_.connectorPort()));
    return true;
}

}  // namespace hm
