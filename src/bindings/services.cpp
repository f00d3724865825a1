// Host services for the script module, twin of managed/HostApi/Services.cs: the log, the frame
// clock (time, delta time, frame count), stored preferences and UI templates instantiated under a
// scene node.
#include <mono/metadata/object.h>

#include <exception>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/resources/resources.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/system/preferences.h"

namespace hm {

using bindings::bind;
using bindings::dom;
using bindings::nodeOrRaise;

namespace {

// The script's string is converted to host text before it reaches the log, as are the keys and
// template names below.
void Log_Info(MonoString* s) { Log::info(scriptText(s)); }
void Log_Error(MonoString* s) { Log::error(scriptText(s)); }

// The three clock readings belong to the script scene, so they answer 0 while there is none.
// Scripts therefore cannot tell a missing scene from a clock standing at zero.
float Time_Now() { return scriptScene() ? static_cast<float>(scriptScene()->clock().time()) : 0.0f; }
float Time_DeltaTime() { return scriptScene() ? scriptScene()->clock().deltaTime() : 0.0f; }
int Time_FrameCount() { return scriptScene() ? static_cast<int>(scriptScene()->clock().frame()) : 0; }

MonoBoolean Prefs_HasKey(MonoString* k) { return storedPreferences().HasKey(scriptText(k)); }
std::int32_t Prefs_GetInt(MonoString* k, std::int32_t fallback) {
    // The fallback goes along with the key, so the choice between it and a stored value is made by
    // the preferences and not here.
    return storedPreferences().GetInt(scriptText(k), fallback);
}
void Prefs_SetInt(MonoString* k, std::int32_t v) { storedPreferences().SetInt(scriptText(k), v); }

MonoObject* Templates_Instantiate(MonoString* name, std::int64_t parent) {
    // A template needs a parent that resolves: there is no route here for instantiating one
    // without a node to hang it on.
    Node* p = nodeOrRaise(parent);
    if (!p) return nullptr;
    // Instantiating can throw, and a C++ exception must not travel through managed frames. It is
    // caught here and raised again as one the script can catch, with the same message.
    try {
        return wrapHost(dom(), resources().instantiate(scriptText(name), p));
    } catch (const std::exception& e) {
        raiseIntoScript("InvalidOperationException", e.what());
        return nullptr;
    }
}

}  // namespace

void installServiceBindings() {
    bind<Log_Info>("Log::Info");
    bind<Log_Error>("Log::Error");
    // The get_ prefix is how C# names property getters, so these three must keep it for scripts to
    // read them as Time.time, Time.deltaTime and Time.frameCount.
    bind<Time_Now>("Time::get_time");
    bind<Time_DeltaTime>("Time::get_deltaTime");
    bind<Time_FrameCount>("Time::get_frameCount");
    bind<Prefs_HasKey>("Prefs::HasKey");
    bind<Prefs_GetInt>("Prefs::GetInt");
    bind<Prefs_SetInt>("Prefs::SetInt");
    bind<Templates_Instantiate>("Templates::InstantiateHandle");
}

}  // namespace hm
