/*
 * Carries calls both ways between the game and the channel SDK. Outgoing requests go straight to
 * the shared ChannelSdk. Outcomes come back through the listener methods, which log or store what
 * they need, emit a launch event and then forward to AppStart. The SDK is initialised on creation
 * and the listener is set at the first run, so login answers have a receiver only after that.
 */
#include "sdk/my_channel_sdk.h"

#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "network/network.h"
#include "platform/scene/scene.h"
#include "platform/system/device.h"
#include "platform/system/log.h"
#include "sdk/channel/channel_sdk.h"

namespace hm {

myChannelSDK* myChannelSDK::instance = nullptr;

namespace {

// The user summary of the log: everything of the user record but the token.
std::string summary(const ChannelUserInfo& u) {
    return "uid: " + u.uid + " ,username: " + u.userName + ", msg: " + u.errMsg;
}

// The launcher's forwarding to the script module; before the launcher exists there is nobody to
// tell.
void tellModule(void (AppStart::*forward)(), const char* what) {
    // The member pointer picks the AppStart method; `what` serves only the error text, so the two
    // names may differ, as with SDKLoginSever and "SDKLogin".
    if (AppStart* app = AppStart::instance)
        (app->*forward)();
    else
        Log::error(std::string("channel SDK bridge: no launcher to pass ") + what + " on to");
}

}  // namespace

void myChannelSDK::onCreate() {
    // Set before init, so code reached from there already finds the bridge.
    instance = this;
    ChannelSdk::shared()->init();
}

void myChannelSDK::onFirstRun() {
    if (device().isPhone()) ChannelSdk::shared()->setListener(*this);
}

void myChannelSDK::onFrame() {
    if (scene()->input().backKeyUp()) onExit();
}

void myChannelSDK::onDestroy() {
    // A bridge created later has taken over the pointer and must keep it when this one goes.
    if (instance == this) instance = nullptr;
}

void myChannelSDK::onLogin() { ChannelSdk::shared()->login(); }
void myChannelSDK::onLogout() { ChannelSdk::shared()->logout(); }

void myChannelSDK::onExit() {
    auto sdk = ChannelSdk::shared();
    // With a dialog the outcome comes later, through onExitSuccess. Without one nothing ends here:
    // the module is told and decides. Either way the event goes out before the action it
    // announces.
    if (sdk->hasExitDialog()) {
        LaunchEvents::emit(LaunchEvent::Kind::ExitDialog);
        sdk->exit();
    } else {
        LaunchEvents::emit(LaunchEvent::Kind::QuitGame);
        tellModule(&AppStart::QuitGame, "QuitGame");
    }
}

void myChannelSDK::OnCreatRole(const ChannelRoleData& createRoleData) { ChannelSdk::shared()->createRole(createRoleData); }
void myChannelSDK::OnEnterGame(const ChannelRoleData& roleData) { ChannelSdk::shared()->enterGame(roleData); }
void myChannelSDK::OnUpdateRoleInfo(const ChannelRoleData& roleData) { ChannelSdk::shared()->updateRoleInfo(roleData); }

void myChannelSDK::showLog(const std::string& title, const std::string& message) {
    Log::info("title: " + title + ", message: " + message);
}

// The token and uid come from the user record, the channel type (as decimal text) and device id
// from the SDK. Logging out leaves these values in place; the next login overwrites them.
void myChannelSDK::storeLoginResults(const ChannelUserInfo& u) {
    auto sdk = ChannelSdk::shared();
    Network::_sdk_token = u.token;
    Network::_sdk_ChannelUserId = u.uid;
    Network::_sdk_channelId = std::to_string(sdk->channelType());
    Network::_sdk_DeviceId = sdk->deviceId();
}

void myChannelSDK::onInitSuccess() { showLog("onInitSuccess", ""); }

void myChannelSDK::onInitFailed(const ChannelErrorInfo& errMsg) { showLog("onInitFailed", "msg: " + errMsg.errMsg); }

void myChannelSDK::onLoginSuccess(const ChannelUserInfo& userInfo) {
    showLog("SDK 登录成功的回调 onLoginSuccess", summary(userInfo));
    // Has to precede tellModule: the module could otherwise read the previous account's values
    // when it reacts.
    storeLoginResults(userInfo);
    LaunchEvents::emit(LaunchEvent::Kind::ChannelLogin);
    tellModule(&AppStart::SDKLoginSever, "SDKLogin");
}

void myChannelSDK::onSwitchAccountSuccess(const ChannelUserInfo& userInfo) {
    showLog("切换账号成功 onLoginSuccess = ", summary(userInfo));
    storeLoginResults(userInfo);
    LaunchEvents::emit(LaunchEvent::Kind::AccountSwitched);
    // Differs from a fresh login only in the event and the method told, so the module can tell the
    // two apart.
    tellModule(&AppStart::SwitchAccount, "SwitchAccount");
}

// The module learns only that the login failed, not why.
void myChannelSDK::onLoginFailed(const ChannelErrorInfo&) {
    LaunchEvents::emit(LaunchEvent::Kind::ChannelLoginFailed);
    tellModule(&AppStart::SDKLoginFailed, "SDKLoginFailed");
}

void myChannelSDK::onLogoutSuccess() {
    showLog("onLogoutSuccess", "注销成功的回调");
    LaunchEvents::emit(LaunchEvent::Kind::ChannelLogout);
    tellModule(&AppStart::SDKLoginOut, "LoginOut");
}

void myChannelSDK::onSucceed(const std::string& infos) { showLog("onSucceed", infos); }

void myChannelSDK::onFailed(const std::string& message) { showLog("onFailed", "msg: " + message); }

void myChannelSDK::onExitSuccess() {
    showLog("onExitSuccess", "退出成功的回调里面调用");
    LaunchEvents::emit(LaunchEvent::Kind::ApplicationEnds);
    // Comes last because it asks for the application's end; the log line and the event have to be
    // out by then.
    ChannelSdk::shared()->exitGame();
}

}  // namespace hm
