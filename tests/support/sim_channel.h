// The simulated channel installed as the shared channel SDK for the life of the object, running
// on a test world's frames; exit game asks the world's loop to quit. Declare it after the world
// it runs on, so that it goes first.
#pragma once

#include <memory>

#include "platform/frame/frame_loop.h"
#include "sdk/channel/simulated_channel_sdk.h"

namespace hm::test {

struct SimChannel {
    std::shared_ptr<SimulatedChannelSdk> sdk;

    SimChannel(FrameLoop& loop, ChannelScenario scenario) : sdk(std::make_shared<SimulatedChannelSdk>(std::move(scenario))) {
        sdk->attach(loop);
        sdk->setEndApplication([&loop] { loop.requestQuit(); });
        ChannelSdk::install(sdk);
    }
    ~SimChannel() { ChannelSdk::install(nullptr); }
    SimulatedChannelSdk* operator->() { return sdk.get(); }
};

// A scenario answering after the given delays: one account, no account switch.
inline ChannelScenario scenarioWith(bool exitDialog, double delay = 0.25) {
    ChannelScenario s;
    s.exitDialog = exitDialog;
    s.channelType = 7;
    s.deviceId = "DEV-7";
    s.init.delay = s.logout.delay = s.exit.delay = s.reports.delay = delay;
    ChannelScenario::LoginAnswer a;
    a.delay = delay;
    a.user = {"u-1", "Ash", "tok-SECRET-1", ""};
    s.logins = {a};
    return s;
}

}  // namespace hm::test
