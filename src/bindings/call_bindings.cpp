#include "bindings/call_bindings.h"

#include <mono/metadata/loader.h>

#include "bindings/binding_support.h"
#include "launcher/binding_installer.h"
#include "platform/scene/node.h"

namespace hm {

namespace bindings {

void bind(const char* managedName, const void* function) {
    std::string full = std::string("Hollowmere.Host.") + managedName;
    mono_add_internal_call(full.c_str(), function);
}

bool requireShape(const std::string& shape) {
    if (dom().registrations.hasShape(shape)) return true;
    raiseIntoScript("InvalidOperationException", "no delegate shape is registered for " + shape);
    return false;
}

bool requireConverter(const std::string& target) {
    if (dom().registrations.converts(target)) return true;
    raiseIntoScript("InvalidOperationException", "no delegate converter is registered for " + target);
    return false;
}

Node* nodeOrRaise(std::int64_t handle) {
    Node* n = hostAs<Node>(handle);
    if (!n) raiseIntoScript("NullReferenceException", "the scene node is null or destroyed");
    return n;
}

}  // namespace bindings

// Internal calls are process-wide: installed once, they answer for whichever domain is current.
void installCallBindings() {
    static bool done = false;
    if (done) return;
    done = true;
    installLauncherBindings();
    installSessionBindings();
    installUiComponentBindings();
    installNodePlacementBindings();
    installRectPlacementBindings();
    installUiElementBindings();
    installUiControlBindings();
    installUiEventBindings();
    installAudioBindings();
    installBundleBindings();
    installServiceBindings();
    installChannelSdkBindings();
}

void useCallBindings() { setCallBindingInstaller(&installCallBindings); }

}  // namespace hm
