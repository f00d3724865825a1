// The channel SDK bridge: the component on the start scene's node "myChannelSDK" that drives the
// channel's login SDK for the script module. It starts the SDK when created, listens to it on
// the phones, turns a release of the back key into the channel's exit handling, offers the
// module login, logout and the three role reports, and passes the channel's outcomes on: a login
// or account switch stores its results in the session's shared login values before the module is
// told through the launcher's forwarding methods; each outcome is also a launch event
// (launch_events.h). The token is stored, never logged.
#pragma once

#include <string>

#include "sdk/channel/channel_sdk_listener.h"

namespace hm {

class myChannelSDK : public ChannelSdkListener {
public:
    // The bridge component, set when it is created (null before, and once it is destroyed).
    static myChannelSDK* instance;

    // For the script module, main thread.
    void onLogin();
    void onLogout();
    // The channel's own exit dialog if it has one, otherwise "QuitGame" to the script module.
    void onExit();
    void OnCreatRole(const ChannelRoleData& createRoleData);
    void OnEnterGame(const ChannelRoleData& roleData);
    void OnUpdateRoleInfo(const ChannelRoleData& roleData);

    void onInitSuccess() override;
    void onInitFailed(const ChannelErrorInfo& errMsg) override;
    void onLoginSuccess(const ChannelUserInfo& userInfo) override;
    void onSwitchAccountSuccess(const ChannelUserInfo& userInfo) override;
    void onLoginFailed(const ChannelErrorInfo& errMsg) override;
    void onLogoutSuccess() override;
    void onSucceed(const std::string& infos) override;
    void onFailed(const std::string& message) override;
    void onExitSuccess() override;

protected:
    void onCreate() override;
    void onFirstRun() override;
    void onFrame() override;
    void onDestroy() override;

private:
    void showLog(const std::string& title, const std::string& message);
    void storeLoginResults(const ChannelUserInfo& userInfo);
};

}  // namespace hm
