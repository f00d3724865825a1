// The channel SDK's listener base: a component whose node the channel addresses its outcomes to,
// by the node's name, as messages delivered on the main thread. Each outcome arrives in one of
// the nine virtual slots below (in the channel's order); a derived component overrides the ones
// it cares about. A record the channel sends that cannot be read is dropped with a log line.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/node_messages.h"
#include "sdk/channel/channel_records.h"

namespace hm {

class ChannelSdkListener : public Component, public MessageReceiver {
public:
    virtual void onInitSuccess() {}
    virtual void onInitFailed(const ChannelErrorInfo& errMsg) { (void)errMsg; }
    virtual void onLoginSuccess(const ChannelUserInfo& userInfo) { (void)userInfo; }
    virtual void onSwitchAccountSuccess(const ChannelUserInfo& userInfo) { (void)userInfo; }
    virtual void onLoginFailed(const ChannelErrorInfo& errMsg) { (void)errMsg; }
    virtual void onLogoutSuccess() {}
    virtual void onSucceed(const std::string& infos) { (void)infos; }
    virtual void onFailed(const std::string& message) { (void)message; }
    virtual void onExitSuccess() {}

    // The message a channel posts for each outcome: its operation is the slot's name, its
    // argument the encoded record (user or error) or the text (onSucceed, onFailed).
    bool receiveMessage(const std::string& operation, const std::string& argument) override;
};

}  // namespace hm
