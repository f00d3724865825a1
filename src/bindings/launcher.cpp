// The launcher's members for the script module, twin of managed/HostApi/Launcher.cs: the single
// AppStart with its tables, the resource base URL, the local version and the resource-pack
// counters, and the install paths and file utilities of Util.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "launcher/app_start.h"
#include "launcher/util.h"
#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

// --- AppStart ---
MonoObject* AppStart_Instance() { return wrapHost(dom(), AppStart::instance); }
int AppStart_GameIndex() { return AppStart::GameIndex; }
MonoArray* AppStart_GameName() { return newScriptTexts(AppStart::gameName); }
int* counter(int which) {
    return which == 0 ? &AppStart::_down_index : which == 1 ? &AppStart::_down_lenght : &AppStart::_curr_index;
}
int AppStart_GetCounter(int which) { return *counter(which); }
void AppStart_SetCounter(int which, int value) { *counter(which) = value; }
int AppStart_Reachability() { return AppStart::GetNetworkReachabilityType(); }
MonoArray* AppStart_GameDesc(std::int64_t h) {
    auto* a = hostAs<AppStart>(h);
    return newScriptTexts(a ? a->gameDesc : std::vector<std::string>{});
}
MonoString* AppStart_GetText(std::int64_t h, int which) {
    auto* a = hostAs<AppStart>(h);
    return newScriptText(!a ? "" : which == 0 ? a->purl : a->Ver);
}
void AppStart_SetText(std::int64_t h, int which, MonoString* value) {
    if (auto* a = hostAs<AppStart>(h)) (which == 0 ? a->purl : a->Ver) = scriptText(value);
}

// --- Util ---
MonoString* Util_Path(int which) {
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

}  // namespace

void installLauncherBindings() {
    bind("AppStart::Instance", (const void*)AppStart_Instance);
    bind("AppStart::GetGameIndex", (const void*)AppStart_GameIndex);
    bind("AppStart::GetGameName", (const void*)AppStart_GameName);
    bind("AppStart::GetCounter", (const void*)AppStart_GetCounter);
    bind("AppStart::SetCounter", (const void*)AppStart_SetCounter);
    bind("AppStart::Reachability", (const void*)AppStart_Reachability);
    bind("AppStart::GetGameDesc", (const void*)AppStart_GameDesc);
    bind("AppStart::GetText", (const void*)AppStart_GetText);
    bind("AppStart::SetText", (const void*)AppStart_SetText);
    bind("Util::Path", (const void*)Util_Path);
    bind("Util::AppResDataPath", (const void*)Util_AppResDataPath);
    bind("Util::AppVersion", (const void*)Util_AppVersion);
    bind("Util::md5file", (const void*)Util_md5file);
}

}  // namespace hm
