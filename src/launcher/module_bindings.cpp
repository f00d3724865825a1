// The host members that the script module calls, bound to their classes of the host API
// assembly (managed/HostApi/Launcher.cs, NetworkApi.cs, UiComponents.cs): the launcher, the
// install paths, the dispatcher and the game-server session, the launcher panels, gray-out and
// the timed actions. Installed
// with the module loading, before the module's first code runs.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/object.h>

#include <map>
#include <memory>
#include <mutex>

#include "launcher/app_start.h"
#include "launcher/util.h"
#include "network/network.h"
#include "platform/system/device.h"
#include "platform/system/log.h"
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

// Declared outside the unnamed namespace, which gives it external linkage; everything else in the
// table below stays private to this source.
void installCallBindings();

namespace {

// Needs a current script domain, since the pointer is dereferenced unchecked. The bindings call it
// while script code is calling them; callbacks that run later use the domain kept in their
// ManagedDelegate instead.
ScriptDomain& dom() { return *ScriptDomain::current(); }

// --- AppStart ---
MonoObject* AppStart_Instance() { return wrapHost(dom(), AppStart::instance); }
int AppStart_GameIndex() { return AppStart::GameIndex; }
MonoArray* AppStart_GameName() { return newScriptTexts(AppStart::gameName); }
// Maps the selector that script code passes to one of the launcher's static counters, for reading
// and writing alike: 0 is _down_index, 1 is _down_lenght, and every other value, 2 or 7 for
// example, lands on _curr_index.
int* counter(int which) {
    return which == 0 ? &AppStart::_down_index : which == 1 ? &AppStart::_down_lenght : &AppStart::_curr_index;
}
int AppStart_GetCounter(int which) { return *counter(which); }
void AppStart_SetCounter(int which, int value) { *counter(which) = value; }
int AppStart_Reachability() { return AppStart::GetNetworkReachabilityType(); }
// A handle that yields no launcher gives an empty array here and an empty text in
// AppStart_GetText, not a script exception.
MonoArray* AppStart_GameDesc(std::int64_t h) {
    auto* a = hostAs<AppStart>(h);
    return newScriptTexts(a ? a->gameDesc : std::vector<std::string>{});
}
MonoString* AppStart_GetText(std::int64_t h, int which) {
    auto* a = hostAs<AppStart>(h);
    return newScriptText(!a ? "" : which == 0 ? a->purl : a->Ver);
}
// Selector 0 writes purl and any other value writes Ver, matching AppStart_GetText. Without a
// launcher behind the handle the write is dropped silently.
void AppStart_SetText(std::int64_t h, int which, MonoString* value) {
    if (auto* a = hostAs<AppStart>(h)) (which == 0 ? a->purl : a->Ver) = scriptText(value);
}

// --- Util ---
MonoString* Util_Path(int which) {
    // The numbers are a contract with the managed callers, so reordering the cases changes which
    // folder a script gets. Anything outside 0 to 4 falls through to the relative path.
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
    // A C++ exception must not unwind through the managed frames that called this function, so it
    // is caught here and raised as a script exception. The other bindings with a try block do the
    // same.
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
        // The script receives exactly three integers, copied from elements 0 to 2 of the result.
        // The array is made in the domain of the calling thread.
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
    // A null action is refused at the call, where the script can still see which line passed it,
    // and not later when the queue comes to run it.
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
void Network_Run(MonoObject* action) {
    if (!action) {
        raiseIntoScript("NullReferenceException", "RunAsync: no action");
        return;
    }
    // The worker's lambda holds the delegate through a shared pointer, so it outlives this call
    // and is released when the last copy of the lambda goes. The null argument list means that the
    // action takes no parameters.
    auto d = std::make_shared<ManagedDelegate>(dom(), action);
    Network::RunAsync([d] { d->call(nullptr); });  // a failure is dropped by the worker front
}
int Network_GetMaxThreads() { return Network::maxThreads.load(); }
void Network_SetMaxThreads(int v) { Network::maxThreads.store(v); }

// --- the game-server session ---
bool shapeRegistered(const char* shape) {
    // Checked before a callback of that shape is wrapped. On false the script exception has
    // already been raised, so a caller only has to return, without raising a second one.
    if (dom().registrations.hasShape(shape)) return true;
    raiseIntoScript("InvalidOperationException", std::string("no delegate shape is registered for ") + shape);
    return false;
}
// Raising does not end the native function by itself: callers must still test the result for null
// and return.
Network* networkOrRaise(std::int64_t h) {
    auto* n = hostAs<Network>(h);
    if (!n) raiseIntoScript("NullReferenceException", "the Network component is null or destroyed");
    return n;
}
// Calls a script delegate from whatever thread the session is on; a failure is logged there.
template <class F>
void deliver(const std::shared_ptr<ManagedDelegate>& d, const char* what, F&& makeArgs) {
    // Failures stop here because the caller is the session's own thread, with no script frame
    // above it to raise an exception into.
    try {
        // Arguments are made in the domain, so the thread is attached for the whole delivery.
        ScriptThreadScope scope(d->domain());
        // The argument maker is handed a function to call and does not return the array, because
        // the array points at locals of its own frame. Those have to stay alive until the delegate
        // has returned.
        makeArgs([&](void** args) { d->call(args); });
    } catch (const std::exception& e) {
        Log::error(std::string("script module: ") + what + " failed: " + e.what());
    }
}
MonoObject* jsonObject(ScriptDomain& d, const nlohmann::json& body) {
    MonoClass* k = d.hostClass("JsonObject");
    // mono_object_new only allocates: no constructor of JsonObject runs, so the json field set
    // below is all the state the object gets.
    MonoObject* obj = mono_object_new(d.raw(), k);
    // dump() escapes control characters, a NUL included, so c_str() cannot cut the text short. It
    // throws on strings that are not valid UTF-8; in a callback, deliver catches and logs that.
    MonoString* text = mono_string_new(d.raw(), body.dump().c_str());
    mono_field_set_value(obj, mono_class_get_field_from_name(k, "json"), text);
    return obj;
}
Network::JsonCallback jsonCallback(MonoObject* cb, const char* what) {
    // The delegate is wrapped now, during the script call, while dom() is the caller's domain. The
    // returned function may run much later and on another thread, so it relies on d alone.
    auto d = std::make_shared<ManagedDelegate>(dom(), cb);
    return [d, what](const nlohmann::json& body) {
        deliver(d, what, [&](auto call) {
            void* args[] = {jsonObject(d->domain(), body)};
            call(args);
        });
    };
}
MonoBoolean Net_Connected() { return Network::isConnected.load(); }
MonoString* Net_Login(int which) {
    // The position in this table is the selector that script code passes, so new fields belong at
    // the end, together with a higher bound in the check below. Selectors 0 to 6 pick a field; -1
    // or 7 gives an empty text.
    const std::string* fields[] = {&Network::_v_acc,         &Network::_v_pas,   &Network::_sdk_channelId,
                                   &Network::_sdk_ChannelUserId, &Network::_sdk_token, &Network::_sdk_UserName,
                                   &Network::_sdk_DeviceId};
    return newScriptText(which >= 0 && which < 7 ? *fields[which] : std::string());
}
void Net_Save(MonoString* acc, MonoString* pas) { Network::SaveAccount(scriptText(acc), scriptText(pas)); }
void Net_Connect(std::int64_t h, MonoObject* cb, MonoBoolean reconnect) {
    Network* n = networkOrRaise(h);
    // The order matters: with no component the shape is not checked, so at most one exception is
    // raised per call.
    if (!n || !shapeRegistered("callback(int,string)")) return;
    auto d = std::make_shared<ManagedDelegate>(dom(), cb);
    Network::ConnectCallback fn = [d](int code, const std::string& text) {
        deliver(d, "a connect callback", [&](auto call) {
            MonoString* s = mono_string_new(d->domain().raw(), text.c_str());
            // Mono takes a value type as the address of its value and a reference type as the
            // object pointer itself, hence &code beside a plain s.
            void* args[] = {&code, s};
            call(args);
        });
    };
    if (reconnect)
        n->Reconnect(fn);
    else
        n->ConnServer(fn);
}
void Net_States(std::int64_t h, MonoObject* cb) {
    Network* n = networkOrRaise(h);
    if (!n || !shapeRegistered("callback(int)")) return;
    auto d = std::make_shared<ManagedDelegate>(dom(), cb);
    n->_eventClient([d](int state) {
        deliver(d, "a state callback", [&](auto call) {
            void* args[] = {&state};
            call(args);
        });
    });
}
void Net_Request(std::int64_t h, MonoString* route, MonoString* json, MonoObject* cb) {
    Network* n = networkOrRaise(h);
    if (!n || !shapeRegistered("callback(JsonObject)")) return;
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object. The one check below therefore refuses both broken JSON and valid JSON of another
    // kind, such as [1].
    auto body = nlohmann::json::parse(scriptText(json), nullptr, false);
    if (!body.is_object()) {
        raiseIntoScript("InvalidOperationException", "_requestData: the message is not a JSON object");
        return;
    }
    try {
        n->_requestData(scriptText(route), body, jsonCallback(cb, "a response callback"));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
    }
}
void Net_Subscribe(std::int64_t h, MonoString* route, MonoObject* cb) {
    Network* n = networkOrRaise(h);
    if (!n || !shapeRegistered("callback(JsonObject)")) return;
    try {
        n->_onClient(scriptText(route), jsonCallback(cb, "a push callback"));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
    }
}
void Net_Close(std::int64_t h) {
    if (Network* n = networkOrRaise(h)) n->CloseWaitUI();
}
void Net_Quit(std::int64_t h) {
    if (Network* n = networkOrRaise(h)) n->_quitClient();
}
MonoString* Json_Field(MonoString* json, MonoString* key) {
    auto j = nlohmann::json::parse(scriptText(json), nullptr, false);
    // Null means that the text is no JSON object or lacks the key.
    if (!j.is_object()) return nullptr;
    auto it = j.find(scriptText(key));
    if (it == j.end()) return nullptr;
    // Strings come back without their quotes, everything else as JSON text. From
    // {"a":"x","b":[1,2],"c":null}, a gives x, b gives [1,2] and c gives the four letters null,
    // which differs from the null reference of an absent key.
    return newScriptText(it->is_string() ? it->get<std::string>() : it->dump());
}
int Json_FieldInt(MonoString* json, MonoString* key) {
    auto j = nlohmann::json::parse(scriptText(json), nullptr, false);
    if (!j.is_object()) return 0;
    auto it = j.find(scriptText(key));
    // Only integer numbers count: 5 gives 5, while 5.5, "5" and an absent key all give 0. A script
    // that must tell a stored 0 from an absent key has to use Json_Field.
    return it != j.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// --- panels ---
void Wait_Init(std::int64_t h, MonoString* s) {
    // The panel bindings ignore a handle without a panel, unlike the network ones, which raise an
    // exception.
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
// Callers hold shadersLock for as long as they use the map or an iterator into it.
std::map<std::int64_t, std::shared_ptr<UIShader>>& shaders() {
    static std::map<std::int64_t, std::shared_ptr<UIShader>> all;
    return all;
}
// Returns a shared pointer, not a reference, so the object survives a Shader_Release on another
// thread while the caller, no longer holding the lock, still works with it.
std::shared_ptr<UIShader> shader(std::int64_t h) {
    std::lock_guard lock(shadersLock);
    auto it = shaders().find(h);
    return it == shaders().end() ? nullptr : it->second;
}
std::int64_t Shader_Create() {
    // Guarded by the same lock as the map. Handles run 1, 2, 3 and are not reused after a release,
    // so an old handle cannot reach a newer shader, and 0 never names one.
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
    // Declared before the lock and so destroyed after it: if this was the last reference, the
    // UIShader is destroyed with the lock already released. A second release of the same handle
    // finds nothing and does nothing.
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
    // A negative duration asks for a single run, while zero or more is handed on as the repeat
    // interval. With timer 2, a duration of -1 becomes Invoke(c, fn, 2) and 0.5 becomes
    // InvokeRepeat(c, fn, 2, 0.5).
    TaskHandle t = duration < 0 ? InvokeTool::Invoke(c, fn, timer) : InvokeTool::InvokeRepeat(c, fn, timer, duration);
    // Script code cannot hold a TaskHandle, so it gets a number that Invoke_Stop looks up in
    // scriptTasks().
    return keepScriptTask(t);
}
void Invoke_Stop(std::int64_t owner, std::int64_t task) {
    auto it = scriptTasks().find(task);
    // An unknown number, such as the 0 of a failed start, is ignored.
    if (it != scriptTasks().end()) InvokeTool::StopInvoke(hostAs<ScriptBehaviour>(owner), it->second);
}

// The name carries no parameter list, and Mono does not compare the signatures. Each function's
// parameters must match its managed declaration by hand: 64-bit integers for handles, MonoBoolean
// for bool.
void add(const char* name, const void* fn) { mono_add_internal_call(name, fn); }

}  // namespace

void installCallBindings() {
    // Mono keeps internal calls for the whole process, not per domain, so a module loaded later
    // into a fresh domain finds them without another round.
    static bool done = false;
    if (done) return;
    done = true;
    // The texts must match the managed namespace, class and method exactly; a managed method
    // without its entry fails with a MissingMethodException when it is called. The C++ names are
    // free to differ, as GetGameIndex and AppStart_GameIndex do.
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
    add("Hollowmere.Host.Network::Run", (const void*)Network_Run);
    add("Hollowmere.Host.Network::GetMaxThreads", (const void*)Network_GetMaxThreads);
    add("Hollowmere.Host.Network::SetMaxThreads", (const void*)Network_SetMaxThreads);
    add("Hollowmere.Host.Network::Connected", (const void*)Net_Connected);
    add("Hollowmere.Host.Network::Login", (const void*)Net_Login);
    add("Hollowmere.Host.Network::Save", (const void*)Net_Save);
    add("Hollowmere.Host.Network::Connect", (const void*)Net_Connect);
    add("Hollowmere.Host.Network::States", (const void*)Net_States);
    add("Hollowmere.Host.Network::Request", (const void*)Net_Request);
    add("Hollowmere.Host.Network::Subscribe", (const void*)Net_Subscribe);
    add("Hollowmere.Host.Network::Close", (const void*)Net_Close);
    add("Hollowmere.Host.Network::Quit", (const void*)Net_Quit);
    add("Hollowmere.Host.JsonObject::Field", (const void*)Json_Field);
    add("Hollowmere.Host.JsonObject::FieldInt", (const void*)Json_FieldInt);
    add("Hollowmere.Host.WaitUI::WaitInit", (const void*)Wait_Init);
    add("Hollowmere.Host.ExtractResInfoUI::ProgressInit", (const void*)Progress_Init);
    add("Hollowmere.Host.ExtractResInfoUI::ProgressRenew", (const void*)Progress_Renew);
    add("Hollowmere.Host.PromptUI::Notice", (const void*)Prompt_Notice);
    add("Hollowmere.Host.UIShader::Create", (const void*)Shader_Create);
    add("Hollowmere.Host.UIShader::Gray", (const void*)Shader_Gray);
    // The managed method is called Shader, but here that name would sit too close to the shader()
    // lookup, which is not a binding.
    add("Hollowmere.Host.UIShader::Shader", (const void*)Shader_Set);
    add("Hollowmere.Host.UIShader::Release", (const void*)Shader_Release);
    add("Hollowmere.Host.InvokeTool::Start", (const void*)Invoke_Start);
    add("Hollowmere.Host.InvokeTool::Stop", (const void*)Invoke_Stop);
}

}  // namespace hm
