// The channel SDK as the platform offers it: one shared object through which the game asks the
// app store channel to start, log in and out, show its exit dialog, end the application, take
// role reports, and tell its channel type and the device id. Outcomes come back later, on the
// main thread, to the listener set with setListener (see channel_sdk_listener.h), as messages
// addressed to the listener's node by its name. Which implementation stands behind the shared
// object (the desktop's stand-in, the simulated channel) is chosen at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/channel/channel_records.h"

namespace hm {

class ChannelSdkListener;

class ChannelSdk {
public:
    virtual ~ChannelSdk() = default;

    virtual void init() = 0;
    // Outcomes go to the listener's node, by the name it has now, in the listener's scene.
    virtual void setListener(ChannelSdkListener& listener) = 0;
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual bool hasExitDialog() = 0;
    // Shows the channel's exit dialog; confirming it brings onExitSuccess.
    virtual void exit() = 0;
    // Ends the application.
    virtual void exitGame() = 0;
    virtual void createRole(const ChannelRoleData& role) = 0;
    virtual void enterGame(const ChannelRoleData& role) = 0;
    virtual void updateRoleInfo(const ChannelRoleData& role) = 0;
    virtual std::int32_t channelType() = 0;
    virtual std::string deviceId() = 0;

    // The shared object; the desktop's stand-in until another one is installed.
    static std::shared_ptr<ChannelSdk> shared();
    // Installs an implementation (null: the desktop's stand-in again); returns the previous one.
    static std::shared_ptr<ChannelSdk> install(std::shared_ptr<ChannelSdk> sdk);
};

}  // namespace hm
