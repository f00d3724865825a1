// The dispatcher and the game-server session for the script module, twin of
// managed/HostApi/NetworkApi.cs: queueing onto the main thread, worker actions, the connect
// flows, requests and pushes with JSON objects, the shared login values.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <memory>

#include "network/network.h"
#include "network/pomelo/json_body.h"
#include "network/pomelo/json_text.h"
#include "platform/system/log.h"
#include "scripthost/managed_action.h"
#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "bindings/json_object.h"

namespace hm {

using bindings::bind;
using bindings::bindFromAnyThread;
using bindings::dom;

namespace {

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
void Network_Run(MonoObject* action) {
    if (!action) {
        raiseIntoScript("NullReferenceException", "RunAsync: no action");
        return;
    }
    auto d = std::make_shared<ManagedDelegate>(dom(), action);
    Network::RunAsync([d] { d->call(nullptr); });  // a failure is dropped by the worker front
}
int Network_GetMaxThreads() { return Network::maxThreads.load(); }
void Network_SetMaxThreads(int v) { Network::maxThreads.store(v); }

// --- the game-server session ---
Network* networkOrRaise(std::int64_t h) {
    auto* n = hostAs<Network>(h);
    if (!n) raiseIntoScript("NullReferenceException", "the Network component is null or destroyed");
    return n;
}
// Calls a script delegate on the main thread, where script code may reach the host: what the
// session reports on a client thread (the connect progress, the results of a reconnect) is handed
// over through the dispatcher first. A failure is logged.
template <class F>
void deliver(const std::shared_ptr<ManagedDelegate>& d, const char* what, F makeArgs) {
    if (!onScriptMainThread()) {
        Network::QueueOnMainThread([d, what, makeArgs] { deliver(d, what, makeArgs); });
        return;
    }
    if (!d->live()) {
        d->call(nullptr);  // notes once that the module is gone, calls nothing
        return;
    }
    try {
        makeArgs([&](void** args) { d->call(args); });
    } catch (const std::exception& e) {
        Log::error(std::string("script module: ") + what + " failed: " + e.what());
    }
}
Network::JsonCallback jsonCallback(MonoObject* cb, const char* what) {
    auto d = std::make_shared<ManagedDelegate>(dom(), cb);
    return [d, what](const pomelo::JsonBody& body) {
        deliver(d, what, [d, body](auto) { d->callWith(newJsonObject(d->domain(), body)); });
    };
}
MonoBoolean Net_Connected() { return Network::isConnected.load(); }
MonoString* Net_Login(int which) {
    const std::string* fields[] = {&Network::_v_acc,         &Network::_v_pas,   &Network::_sdk_channelId,
                                   &Network::_sdk_ChannelUserId, &Network::_sdk_token, &Network::_sdk_UserName,
                                   &Network::_sdk_DeviceId};
    return newScriptText(which >= 0 && which < 7 ? *fields[which] : std::string());
}
void Net_Save(MonoString* acc, MonoString* pas) { Network::SaveAccount(scriptText(acc), scriptText(pas)); }
void Net_Connect(std::int64_t h, MonoObject* cb, MonoBoolean reconnect) {
    Network* n = networkOrRaise(h);
    if (!n || !bindings::requireShape("callback(int,string)")) return;
    auto d = std::make_shared<ManagedDelegate>(dom(), cb);
    Network::ConnectCallback fn = [d](int code, const std::string& text) {
        deliver(d, "a connect callback", [d, code, text](auto call) {
            MonoString* s = mono_string_new(d->domain().raw(), text.c_str());
            int c = code;
            void* args[] = {&c, s};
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
    if (!n || !bindings::requireShape("callback(int)")) return;
    auto d = std::make_shared<ManagedDelegate>(dom(), cb);
    n->_eventClient([d](int state) {
        deliver(d, "a state callback", [state](auto call) {
            int s = state;
            void* args[] = {&s};
            call(args);
        });
    });
}
// `ended`, when given, runs instead of the callback when the request gets no answer.
void sendRequest(std::int64_t h, MonoString* route, MonoString* json, MonoObject* cb, MonoObject* ended) {
    Network* n = networkOrRaise(h);
    if (!n || !bindings::requireShape("callback(JsonObject)")) return;
    // The script's text goes to the server as it wrote it, less whitespace: it is read and
    // checked here, and a value is built from it only for a route that travels as protobuf. A
    // text read has no whitespace left in front, so an object is one that opens with a brace.
    std::string text = scriptText(json), why;
    pomelo::JsonBody body;
    if (!pomelo::JsonBody::read(text, body, why) || body.text().front() != '{') {
        raiseIntoScript("InvalidOperationException", "_requestData: the message is not a JSON object");
        return;
    }
    try {
        if (ended)
            n->requestOrEnd(scriptText(route), body, jsonCallback(cb, "a response callback"), managedAction(dom(), ended));
        else
            n->_requestData(scriptText(route), body, jsonCallback(cb, "a response callback"));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
    }
}
void Net_Request(std::int64_t h, MonoString* route, MonoString* json, MonoObject* cb) {
    sendRequest(h, route, json, cb, nullptr);
}
void Net_RequestOrEnd(std::int64_t h, MonoString* route, MonoString* json, MonoObject* cb, MonoObject* ended) {
    sendRequest(h, route, json, cb, ended);
}
void Net_Subscribe(std::int64_t h, MonoString* route, MonoObject* cb) {
    Network* n = networkOrRaise(h);
    if (!n || !bindings::requireShape("callback(JsonObject)")) return;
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
MonoString* Net_DropCause(std::int64_t h) {
    Network* n = networkOrRaise(h);
    return n ? newScriptText(n->lastDropCause()) : nullptr;
}
MonoString* Net_GetHandshakeUser(std::int64_t h) {
    Network* n = networkOrRaise(h);
    return n ? newScriptText(n->_client.handshakeUser().dump()) : nullptr;
}
void Net_SetHandshakeUser(std::int64_t h, MonoString* json) {
    Network* n = networkOrRaise(h);
    if (!n) return;
    auto user = scriptJson(json);
    if (!user.is_object()) return raiseIntoScript("InvalidOperationException", "handshakeUser: the user data is not a JSON object");
    n->_client.setHandshakeUser(user);
}
}  // namespace

void installNetworkApiBindings() {
    bind<Network_Instance>("Network::Instance");
    bindFromAnyThread<Network_Queue>("Network::Queue");
    bindFromAnyThread<Network_Run>("Network::Run");
    bindFromAnyThread<Network_GetMaxThreads>("Network::GetMaxThreads");
    bindFromAnyThread<Network_SetMaxThreads>("Network::SetMaxThreads");
    bind<Net_Connected>("Network::Connected");
    bind<Net_Login>("Network::Login");
    bind<Net_Save>("Network::Save");
    bind<Net_Connect>("Network::Connect");
    bind<Net_States>("Network::States");
    bind<Net_Request>("Network::Request");
    bind<Net_RequestOrEnd>("Network::RequestOrEnd");
    bind<Net_Subscribe>("Network::Subscribe");
    bind<Net_Close>("Network::Close");
    bind<Net_Quit>("Network::Quit");
    bind<Net_DropCause>("Network::DropCause");
    bind<Net_GetHandshakeUser>("Network::GetHandshakeUser");
    bind<Net_SetHandshakeUser>("Network::SetHandshakeUser");
}

}  // namespace hm
