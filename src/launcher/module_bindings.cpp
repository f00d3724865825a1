// The host members that the script module calls, bound to their classes of the host API
// assembly (managed/HostApi/Launcher.cs, NetworkApi.cs, UiComponents.cs): the launcher, the
// install paths, the dispatcher, the launcher panels, gray-out and the timed actions. Installed
// with the module loading, before the module's first code runs.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <map>
#include <memory>
#include <mutex>

#include "launcher/app_start.h"
#include "launcher/util.h"
#include "network/network.h"
#include "platform/system/device.h"
#include "scripthost/host_calls.h"
#include "scripthost/host_objects.h"
#include "scripthost/managed_action.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_runtime.h"
#include "ui/gray/ui_shader.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"
#include "ui/timed/invoke_tool.h"

namespace hm {

void installCallBindings();

namespace {

ScriptDomain& dom() { return *ScriptDomain::current(); }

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

// --- Network ---
MonoObject* Network_Instance() { return wrapHost(dom(), Network::_instance.load()); }
void Network_Queue(MonoObject* action, float time) {
    if (!action) {
        raiseIntoScript("NullReferenceException", "QueueOnMainThread: no action");
        return;
    }
    try {
        Network::QueueOnMainThread(managedAction(dom(), action), time);
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
    }
}
int Network_GetMaxThreads() { return Network::maxThreads.load(); }
void Network_SetMaxThreads(int v) { Network::maxThreads.store(v); }

// --- panels ---
void Wait_Init(std::int64_t h, MonoString* s) {
    if (auto* w = hostAs<WaitUI>(h)) w->InitUI(scriptText(s));
}
void Progress_Init(std::int64_t h) {
    if (auto* p = hostAs<ExtractResInfoUI>(h)) p->InitExtractResUI();
}
void Progress_Renew(std::int64_t h, float cur, float max, MonoString* s) {
    if (auto* p = hostAs<ExtractResInfoUI>(h)) p->RenewInfo(cur, max, scriptText(s));
}
void Prompt_Notice(std::int64_t h, MonoString* t, MonoString* s) {
    if (auto* p = hostAs<PromptUI>(h)) p->OpenServiceNoticeUI(scriptText(t), scriptText(s));
}

// --- gray-out ---
// The managed UIShader's finalizer releases its host object on the runtime's finalizer thread,
// hence the lock.
std::mutex shadersLock;
std::map<std::int64_t, std::shared_ptr<UIShader>>& shaders() {
    static std::map<std::int64_t, std::shared_ptr<UIShader>> all;
    return all;
}
std::shared_ptr<UIShader> shader(std::int64_t h) {
    std::lock_guard lock(shadersLock);
    auto it = shaders().find(h);
    return it == shaders().end() ? nullptr : it->second;
}
std::int64_t Shader_Create() {
    static std::int64_t next = 1;
    std::lock_guard lock(shadersLock);
    shaders()[next] = std::make_shared<UIShader>();
    return next++;
}
void Shader_Gray(std::int64_t h, std::int64_t node, MonoBoolean gray) {
    if (auto s = shader(h)) s->SetGray(hostAs<Node>(node), gray);
}
void Shader_Set(std::int64_t h, std::int64_t node, MonoString* name, MonoBoolean dis) {
    if (auto s = shader(h)) s->SetShader(hostAs<Node>(node), scriptText(name), dis);
}
void Shader_Release(std::int64_t h) {
    std::shared_ptr<UIShader> gone;
    std::lock_guard lock(shadersLock);
    if (auto it = shaders().find(h); it != shaders().end()) {
        gone = std::move(it->second);
        shaders().erase(it);
    }
}

// --- timed actions ---
std::int64_t Invoke_Start(std::int64_t owner, MonoObject* action, float timer, float duration) {
    auto* c = hostAs<ScriptBehaviour>(owner);
    if (!c || !action) {
        raiseIntoScript("NullReferenceException", "InvokeTool: no owner or no action");
        return 0;
    }
    auto fn = managedAction(dom(), action);
    TaskHandle t = duration < 0 ? InvokeTool::Invoke(c, fn, timer) : InvokeTool::InvokeRepeat(c, fn, timer, duration);
    return keepScriptTask(t);
}
void Invoke_Stop(std::int64_t owner, std::int64_t task) {
    auto it = scriptTasks().find(task);
    if (it != scriptTasks().end()) InvokeTool::StopInvoke(hostAs<ScriptBehaviour>(owner), it->second);
}

void add(const char* name, const void* fn) { mono_add_internal_call(name, fn); }

}  // namespace

void installCallBindings() {
    static bool done = false;
    if (done) return;
    done = true;
    add("Hollowmere.Host.AppStart::Instance", (const void*)AppStart_Instance);
    add("Hollowmere.Host.AppStart::GetGameIndex", (const void*)AppStart_GameIndex);
    add("Hollowmere.Host.AppStart::GetGameName", (const void*)AppStart_GameName);
    add("Hollowmere.Host.AppStart::GetCounter", (const void*)AppStart_GetCounter);
    add("Hollowmere.Host.AppStart::SetCounter", (const void*)AppStart_SetCounter);
    add("Hollowmere.Host.AppStart::Reachability", (const void*)AppStart_Reachability);
    add("Hollowmere.Host.AppStart::GetGameDesc", (const void*)AppStart_GameDesc);
    add("Hollowmere.Host.AppStart::GetText", (const void*)AppStart_GetText);
    add("Hollowmere.Host.AppStart::SetText", (const void*)AppStart_SetText);
    add("Hollowmere.Host.Util::Path", (const void*)Util_Path);
    add("Hollowmere.Host.Util::AppResDataPath", (const void*)Util_AppResDataPath);
    add("Hollowmere.Host.Util::AppVersion", (const void*)Util_AppVersion);
    add("Hollowmere.Host.Util::md5file", (const void*)Util_md5file);
    add("Hollowmere.Host.Network::Instance", (const void*)Network_Instance);
    add("Hollowmere.Host.Network::Queue", (const void*)Network_Queue);
    add("Hollowmere.Host.Network::GetMaxThreads", (const void*)Network_GetMaxThreads);
    add("Hollowmere.Host.Network::SetMaxThreads", (const void*)Network_SetMaxThreads);
    add("Hollowmere.Host.WaitUI::WaitInit", (const void*)Wait_Init);
    add("Hollowmere.Host.ExtractResInfoUI::ProgressInit", (const void*)Progress_Init);
    add("Hollowmere.Host.ExtractResInfoUI::ProgressRenew", (const void*)Progress_Renew);
    add("Hollowmere.Host.PromptUI::Notice", (const void*)Prompt_Notice);
    add("Hollowmere.Host.UIShader::Create", (const void*)Shader_Create);
    add("Hollowmere.Host.UIShader::Gray", (const void*)Shader_Gray);
    add("Hollowmere.Host.UIShader::Shader", (const void*)Shader_Set);
    add("Hollowmere.Host.UIShader::Release", (const void*)Shader_Release);
    add("Hollowmere.Host.InvokeTool::Start", (const void*)Invoke_Start);
    add("Hollowmere.Host.InvokeTool::Stop", (const void*)Invoke_Stop);
}

}  // namespace hm
