// The channel SDK on a platform that has none (the desktop): every call is harmless and logged
// the first time it is made; no outcome ever arrives, there is no exit dialog, the channel type
// is 0 and the device id empty. Ending the application is left to the desktop's own window.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "sdk/channel/channel_sdk.h"

namespace hm {

class DesktopChannelSdk : public ChannelSdk {
public:
    void init() override { note("init"); }
    void setListener(ChannelSdkListener&) override { note("setListener"); }
    void login() override { note("login"); }
    void logout() override { note("logout"); }
    bool hasExitDialog() override { note("hasExitDialog"); return false; }
    void exit() override { note("exit"); }
    void exitGame() override { note("exitGame"); }
    void createRole(const ChannelRoleData&) override { note("createRole"); }
    void enterGame(const ChannelRoleData&) override { note("enterGame"); }
    void updateRoleInfo(const ChannelRoleData&) override { note("updateRoleInfo"); }
    std::int32_t channelType() override { note("channelType"); return 0; }
    std::string deviceId() override { note("deviceId"); return {}; }

private:
    void note(const char* call);

    std::mutex mutex_;
    std::set<std::string> noted_;
};

}  // namespace hm
