/*
 * Installs every family of call bindings and implements the checks those families share.
 * useCallBindings only hands installCallBindings to the script host; nothing is bound until the
 * host runs it. The checks look in the current domain's registrations or resolve a handle, and
 * raise into script code when they find nothing.
 */
#include "bindings/call_bindings.h"

#include "bindings/binding_support.h"
#include "scripthost/host_call.h"
#include "platform/scene/node.h"

namespace hm {

namespace bindings {

// False means the error is already raised, so the caller should return without raising again.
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
    // Set before the families install, so a later call, for instance after a domain change,
    // returns at once.
    static bool done = false;
    if (done) return;
    done = true;
    installHostObjectBindings();
    installComponentBindings();
    installNodeBindings();
    installNodePlacementBindings();
    installRectPlacementBindings();
    installMathBindings();
    installBehaviourBindings();
    installServiceBindings();
    installListBindings();
    installJsonMapperBindings();
    installTransferBindings();
    installUiElementBindings();
    installUiControlBindings();
    installUiComponentBindings();
    installUiEventBindings();
    installAudioBindings();
    installBundleBindings();
    installLauncherBindings();
    installNetworkApiBindings();
    installJsonObjectBindings();
    installChannelSdkBindings();
    installFailureBindings();
    installAsyncBindings();
    installTextStylingBindings();
    installLayoutBindings();
    installMotionBindings();
    installScreenBindings();
    installRecyclingListBindings();
}

// Call this before the runtime starts, as that is when the host runs the installer.
void useCallBindings() { setHostCallInstaller(&installCallBindings); }

}  // namespace hm
