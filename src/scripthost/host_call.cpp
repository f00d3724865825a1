/*
 * Registers host functions with Mono under their managed names, words the error for calls from
 * other threads, and runs the installer once. The installer and the runtime start may come in
 * either order: whichever is second triggers the run.
 */
#include "scripthost/host_call.h"

#include <mono/metadata/loader.h>

#include <string>

#include "scripthost/raise_into_script.h"

namespace hm {

namespace {
HostCallInstaller installer = nullptr;
bool runtimeStarted = false;
bool installed = false;

// "Node::CreateChildHandle" reads as the member script code called: "Node.CreateChild".
std::string memberName(const char* managedName) {
    std::string_view full = managedName;
    std::string name;
    if (auto at = full.find("::"); at != std::string_view::npos)
        name.append(full.substr(0, at)).append(".").append(full.substr(at + 2));
    else
        name = full;
    const std::string suffix = "Handle";
    // "Node::ParentHandle" becomes "Node.Parent", while "Node.Handle" stays whole, since cutting
    // it would leave no member name.
    if (name.size() > suffix.size() + 1 && name.ends_with(suffix) && name[name.size() - suffix.size() - 1] != '.')
        name.resize(name.size() - suffix.size());
    return name;
}
}  // namespace


void refuseOffMainThread(const char* managedName) {
    raiseIntoScript("InvalidOperationException",
                    memberName(managedName) +
                        " was called from another thread: the host is reached from the main thread only "
                        "(the frame's methods, tasks and callbacks run there)");
}

void registerHostCall(const char* managedName, const void* function) {
    // Mono finds an internal call by this full name, so it has to match the managed declaration.
    std::string full = std::string("Hollowmere.Host.") + managedName;
    mono_add_internal_call(full.c_str(), function);
}

void setHostCallInstaller(HostCallInstaller i) {
    installer = i;
    if (runtimeStarted) runHostCallInstaller();
}

// Internal calls are process-wide: installed once, they answer for whichever domain is current.
void runHostCallInstaller() {
    runtimeStarted = true;
    if (installed || !installer) return;
    // Set before the call, so an installer that leads back here does not run twice.
    installed = true;
    installer();
}

}  // namespace hm
