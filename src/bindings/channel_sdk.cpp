// The channel SDK bridge for the script module, twin of managed/HostApi/ChannelSdk.cs: the
// bridge component, its six public operations and the role record, whose 18 fields cross as an
// array of strings in the record's order.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "sdk/my_channel_sdk.h"

namespace hm {

using bindings::bind;
using bindings::componentOrRaise;
using bindings::dom;

namespace {

MonoObject* Sdk_Instance() { return wrapHost(dom(), myChannelSDK::instance); }

void Sdk_Call(std::int64_t h, int which) {
    auto* b = componentOrRaise<myChannelSDK>(h, "myChannelSDK component");
    if (!b) return;
    switch (which) {
        case 0: b->onLogin(); break;
        case 1: b->onLogout(); break;
        default: b->onExit(); break;
    }
}

void Sdk_Report(std::int64_t h, int which, MonoArray* fields) {
    auto* b = componentOrRaise<myChannelSDK>(h, "myChannelSDK component");
    if (!b) return;
    std::vector<std::string> texts = scriptTexts(fields);
    if (texts.size() != ChannelRoleData::kFieldCount) {
        raiseIntoScript("ArgumentException", "a role record has 18 fields");
        return;
    }
    ChannelRoleData role;
    auto to = role.fields();
    for (std::size_t i = 0; i < texts.size(); ++i) *to[i] = std::move(texts[i]);
    switch (which) {
        case 0: b->OnCreatRole(role); break;
        case 1: b->OnEnterGame(role); break;
        default: b->OnUpdateRoleInfo(role); break;
    }
}

}  // namespace

void installChannelSdkBindings() {
    bind<Sdk_Instance>("myChannelSDK::Instance");
    bind<Sdk_Call>("myChannelSDK::Call");
    bind<Sdk_Report>("myChannelSDK::Report");
}

}  // namespace hm
