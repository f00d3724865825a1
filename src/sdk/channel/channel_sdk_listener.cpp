/*
 * Turns a message named after an outcome into a call of the matching virtual slot, decoding the
 * argument first where the slot takes a record.
 */
#include "sdk/channel/channel_sdk_listener.h"

#include "platform/system/log.h"

namespace hm {

namespace {

// Names only the operation, since the argument may hold a login token.
void unreadable(const std::string& operation) {
    Log::error("channel SDK: the record of " + operation + " cannot be read; dropped");
}

}  // namespace

bool ChannelSdkListener::receiveMessage(const std::string& op, const std::string& arg) {
    // Calling through a pointer to a virtual member still reaches the derived component's
    // override.
    auto user = [&](void (ChannelSdkListener::*slot)(const ChannelUserInfo&)) {
        if (auto u = decodeUserInfo(arg))
            (this->*slot)(*u);
        else
            unreadable(op);
    };
    auto error = [&](void (ChannelSdkListener::*slot)(const ChannelErrorInfo&)) {
        if (auto e = decodeErrorInfo(arg))
            (this->*slot)(*e);
        else
            unreadable(op);
    };
    // These names have to match, letter for letter, the operations a channel posts.
    if (op == "onInitSuccess")
        onInitSuccess();
    else if (op == "onInitFailed")
        error(&ChannelSdkListener::onInitFailed);
    else if (op == "onLoginSuccess")
        user(&ChannelSdkListener::onLoginSuccess);
    else if (op == "onSwitchAccountSuccess")
        user(&ChannelSdkListener::onSwitchAccountSuccess);
    else if (op == "onLoginFailed")
        error(&ChannelSdkListener::onLoginFailed);
    else if (op == "onLogoutSuccess")
        onLogoutSuccess();
    else if (op == "onSucceed")
        onSucceed(arg);
    else if (op == "onFailed")
        onFailed(arg);
    else if (op == "onExitSuccess")
        onExitSuccess();
    else
        return false;
    // True means the operation is known, even when its record was dropped as unreadable.
    return true;
}

}  // namespace hm
