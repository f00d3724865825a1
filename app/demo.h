// The demo: a phone's first minute against the sample update server and the sample game server.
// It serves the sample tree from the development HTTP server on 127.0.0.1 (or uses a given
// server), starts the game server (or uses a running one), lays the device out as the simulated
// install of the chosen phone platform with the given data folder, and runs the start scene:
// extraction on a first start, the version check, the update prompt (confirmed by pressing its
// button through the input API), the downloads and the module loading; then the walk-through of
// the sample module's game (see runDemo). Frames run on a fast virtual clock, or with a window
// on the real clock, where a person may also play along and closing the window ends the demo.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/channel_setup.h"
#include "platform/system/device.h"

namespace hm {

class ScreenOutput;

struct DemoOptions {
    PlatformKind platform = PlatformKind::Android;
    std::string dataDir;        // empty: a fresh temporary folder, removed at the end
    std::string simDir;         // the simulated installs
    std::string examplesDir;    // the sample update-server tree
    std::string updateServer;   // non-empty: use this base URL instead of serving the examples
    std::string assetsDir;      // the app package
    std::uint64_t maxFrames = 40'000;
    double frameSeconds = 1.0 / 30;
    ScreenOutput* screen = nullptr;  // a window and screenshots, when given
    std::string screensDir;          // non-empty: a PNG of each of the launcher's screens here
    std::string gameServerDir;       // the sample game server; empty: none
    std::string nodeModules;         // where its packages (pinus) are installed
    std::string gameDataDir;         // the game server's folder (its saved line-ups); empty: a fresh one
    std::string gameCodeCache;       // where the game server keeps its modules' compiled code; empty: none
    std::vector<std::pair<std::string, std::string>> accounts;  // uid, token the channel issues
    int gatewayPort = 0;  // non-zero: a game server already runs with its gateway here (none is started)
    bool step = false;    // pause at each phase of the walk-through until a key is typed
    ChannelChoice channel;
};

// Runs the demo; 0 when the whole walk-through ran to the channel's exit. Otherwise it logs
// "demo: stopped: " and the phase that did not come, and returns 3 when there was no game server
// to log in to, 1 for anything else. A quit signal (see quit_signals.h, caught by the caller)
// ends the frames at once: the run stops and cleans up as after any stop, and returns 128 plus
// the signal's number.
int runDemo(const DemoOptions& options);

}  // namespace hm
