// The resource-pack members of the launcher for the script module, with the rest of the
// launcher's in managed/HostApi/Launcher.cs: the background pack download and single-file
// requests with a script callback. The three counters are bound in launcher.cpp.
#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "launcher/app_start.h"
#include "scripthost/managed_action.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

void ResPack_Start(std::int64_t h) {
    if (auto* a = bindings::componentOrRaise<AppStart>(h, "AppStart component")) a->DownLoadResPack();
}

// A request without a callback only fetches the file.
void ResPack_Request(std::int64_t h, MonoString* name, MonoObject* cb) {
    auto* a = bindings::componentOrRaise<AppStart>(h, "AppStart component");
    if (!a) return;
    std::function<void()> call;
    if (cb) call = managedAction(dom(), cb);
    a->GetUrlRes(scriptText(name), std::move(call));
}

}  // namespace

void installResPackBindings() {
    bind("AppStart::ResPackStart", (const void*)ResPack_Start);
    bind("AppStart::ResPackRequest", (const void*)ResPack_Request);
}

}  // namespace hm
