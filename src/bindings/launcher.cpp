// The launcher's members for the script module, twin of managed/HostApi/Launcher.cs: the single
// AppStart with its tables, the resource base URL, the local version, the background resource-pack
// download with its counters and single-file requests with a script callback, and the install
// paths and file utilities of Util.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "launcher/app_start.h"
#include "launcher/util.h"
#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "scripthost/managed_action.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

// --- AppStart ---
MonoObject* AppStart_Instance() { return wrapHost(dom(), AppStart::instance); }
int AppStart_GameIndex() { return AppStart::GameIndex; }
MonoArray* AppStart_GameName() { return newScriptTexts(AppStart::gameName); }
// Picks the static field that both the getter and the setter below work on, so one numbering
// serves reads and writes. 0 is _down_index, 1 is _down_lenght, and any other number falls through
// to _curr_index without an error.
int* counter(int which) {
    return which == 0 ? &AppStart::_down_index : which == 1 ? &AppStart::_down_lenght : &AppStart::_curr_index;
}
int AppStart_GetCounter(int which) { return *counter(which); }
void AppStart_SetCounter(int which, int value) { *counter(which) = value; }
int AppStart_Reachability() { return AppStart::GetNetworkReachabilityType(); }
// A handle that no longer leads to an AppStart gives an empty array here, not a script error.
MonoArray* AppStart_GameDesc(std::int64_t h) {
    auto* a = hostAs<AppStart>(h);
    return newScriptTexts(a ? a->gameDesc : std::vector<std::string>{});
}
MonoString* AppStart_GetText(std::int64_t h, int which) {
    auto* a = hostAs<AppStart>(h);
    return newScriptText(!a ? "" : which == 0 ? a->purl : a->Ver);
}
// Uses the same numbering as AppStart_GetText: 0 is purl, anything else is Ver. Without a live
// component the write is dropped silently, just as the read gives an empty text.
void AppStart_SetText(std::int64_t h, int which, MonoString* value) {
    if (auto* a = hostAs<AppStart>(h)) (which == 0 ? a->purl : a->Ver) = scriptText(value);
}

// --- Util ---
MonoString* Util_Path(int which) {
    // These numbers are a contract with the managed side, so renumber both together. A number
    // outside 0 to 4 gives the relative path.
    switch (which) {
        case 0: return newScriptText(Util::AppDataPath());
        case 1: return newScriptText(Util::AppContentPath());
        case 2: return newScriptText(Util::DataPath());
        case 3: return newScriptText(Util::DllDataPath());
        case 4: return newScriptText(Util::GetStreamingAssetsPath());
        default: return newScriptText(Util::GetRelativePath());
    }
}
MonoString* Util_AppResDataPath(MonoArray* lines) {
    // A C++ exception must not unwind through the runtime's managed frames, so it is caught here
    // and handed to the script as a managed one.
    try {
        return newScriptText(Util::AppResDataPath(scriptTexts(lines)));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return nullptr;
    }
}
MonoArray* Util_AppVersion(MonoArray* versions) {
    try {
        auto v = Util::AppVersion(scriptTexts(versions));
        MonoArray* a = mono_array_new(mono_domain_get(), mono_get_int32_class(), 3);
        // The managed array has exactly three elements, so Util::AppVersion must yield at least
        // three numbers: v[0], v[1] and v[2] are read without a check.
        for (int i = 0; i < 3; ++i) mono_array_set(a, int32_t, i, v[static_cast<std::size_t>(i)]);
        return a;
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return nullptr;
    }
}
MonoString* Util_md5file(MonoString* file) {
    try {
        return newScriptText(Util::md5file(scriptText(file)));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return nullptr;
    }
}

// --- the resource pack ---
void ResPack_Start(std::int64_t h) {
    // Unlike the text accessors above, a missing component is reported to the script, and no
    // download is started.
    if (auto* a = bindings::componentOrRaise<AppStart>(h, "AppStart component")) a->DownLoadResPack();
}

// A request without a callback only fetches the file.
void ResPack_Request(std::int64_t h, MonoString* name, MonoObject* cb) {
    auto* a = bindings::componentOrRaise<AppStart>(h, "AppStart component");
    if (!a) return;
    std::function<void()> call;
    // Without a callback, call stays an empty std::function. Invoking an empty one throws, so
    // whoever receives it has to test it first.
    if (cb) call = managedAction(dom(), cb);
    a->GetUrlRes(scriptText(name), std::move(call));
}

}  // namespace

// The strings are the names the managed side looks its calls up by, and they need not match the
// C++ names: ResPack_Start is registered under AppStart. Changing one means changing its managed
// twin.
void installLauncherBindings() {
    bind<AppStart_Instance>("AppStart::Instance");
    bind<AppStart_GameIndex>("AppStart::GetGameIndex");
    bind<AppStart_GameName>("AppStart::GetGameName");
    bind<AppStart_GetCounter>("AppStart::GetCounter");
    bind<AppStart_SetCounter>("AppStart::SetCounter");
    bind<AppStart_Reachability>("AppStart::Reachability");
    bind<AppStart_GameDesc>("AppStart::GetGameDesc");
    bind<AppStart_GetText>("AppStart::GetText");
    bind<AppStart_SetText>("AppStart::SetText");
    bind<ResPack_Start>("AppStart::ResPackStart");
    bind<ResPack_Request>("AppStart::ResPackRequest");
    bind<Util_Path>("Util::Path");
    bind<Util_AppResDataPath>("Util::AppResDataPath");
    bind<Util_AppVersion>("Util::AppVersion");
    bind<Util_md5file>("Util::md5file");
}

}  // namespace hm
