// Chooses the channel SDK of a run: the simulated channel on the simulated phones (driven by the
// scenario of --channel, or the built-in one), the desktop's stand-in everywhere else. The
// simulated channel runs on the loop's frames, ends the application through the loop, and shows
// its exit dialog in the terminal view.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/device.h"
#include "sdk/channel/channel_scenario.h"

namespace hm {

class FrameLoop;
class TerminalView;
class SimulatedChannelSdk;

struct ChannelChoice {
    std::optional<ChannelScenario> scenario;  // none: the built-in one
    std::string source;                       // the scenario file, for the log
};

// The choice with its scenario made: the built-in one (with a fresh token) when none was given.
ChannelChoice resolvedChannel(const ChannelChoice& choice);
// The accounts (uid, token) a scenario's channel issues: its successful logins and the switch.
std::vector<std::pair<std::string, std::string>> channelAccounts(const ChannelScenario& scenario);

// Installs the run's channel SDK; returns the simulated channel when there is one.
std::shared_ptr<SimulatedChannelSdk> installChannelSdk(PlatformKind platform, const ChannelChoice& choice,
                                                       FrameLoop& loop, TerminalView& view);
// Back to the desktop's stand-in (before the loop goes away).
void uninstallChannelSdk(TerminalView& view);

}  // namespace hm
