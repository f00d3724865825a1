/*
 * Gives a run its channel SDK and takes it away again. On a phone platform one SimulatedChannelSdk
 * is tied to the frame loop and the view before it is installed; elsewhere null is installed and
 * returned. The view, the installed slot and the caller are handed the same object.
 */
#include "app/channel_setup.h"

#include "app/terminal_view.h"
#include "platform/frame/frame_loop.h"
#include "platform/system/log.h"
#include "sdk/channel/simulated_channel_sdk.h"

namespace hm {

ChannelChoice resolvedChannel(const ChannelChoice& choice) {
    if (choice.scenario) return choice;
    return {defaultChannelScenario(), "built-in"};
}

// Failed logins are skipped and exact pairs kept once: logins (7, a), (7, a), (7, b) give two
// entries, since one uid may hold several tokens.
std::vector<std::pair<std::string, std::string>> channelAccounts(const ChannelScenario& scenario) {
    std::vector<std::pair<std::string, std::string>> out;
    auto add = [&](const ChannelUserInfo& u) {
        for (auto& a : out)
            if (a.first == u.uid && a.second == u.token) return;
        out.emplace_back(u.uid, u.token);
    };
    for (auto& login : scenario.logins)
        if (!login.error) add(login.user);
    if (scenario.switchAccount) add(scenario.switchAccount->user);
    return out;
}

std::shared_ptr<SimulatedChannelSdk> installChannelSdk(PlatformKind platform, const ChannelChoice& choice,
                                                       FrameLoop& loop, TerminalView& view) {
    bool phone = platform == PlatformKind::Android || platform == PlatformKind::IPhone;
    if (!phone) {
        if (choice.scenario) Log::warning("channel: " + choice.source + " is for the simulated phones; the desktop has no channel");
        ChannelSdk::install(nullptr);
        return nullptr;
    }
    // The fallback makes a new scenario here, so a caller that has already handed out the accounts
    // must pass the resolved choice to keep the tokens equal.
    auto sdk = std::make_shared<SimulatedChannelSdk>(choice.scenario ? *choice.scenario : defaultChannelScenario());
    sdk->attach(loop);
    // Captured by reference: the loop must outlive this callback.
    sdk->setEndApplication([&loop] { loop.requestQuit(); });
    view.showChannel(sdk);
    ChannelSdk::install(sdk);
    Log::info("channel: the simulated channel, scenario " + (choice.scenario ? choice.source : std::string("built-in")));
    return sdk;
}

void uninstallChannelSdk(TerminalView& view) {
    view.showChannel(nullptr);
    ChannelSdk::install(nullptr);
}

}  // namespace hm
