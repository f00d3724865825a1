// Platform events forwarded to the script module: each method invokes one static method of the
// module's entry type. An error raised in the module is logged with its stack trace and the
// client goes on; before the module's domain exists the call is logged and does nothing.
#include "launcher/app_start.h"
#include "platform/system/log.h"
#include "scripthost/script_runtime.h"

namespace hm {

void AppStart::forward(const char* method) {
    if (!appdomain) {
        Log::error(std::string("launcher: ") + method + " before the script module's domain exists; ignored");
        return;
    }
    try {
        appdomain->Invoke(kEntryType, method, {});
    } catch (const ScriptError& e) {
        Log::error(std::string("script module: ") + method + " failed: " + e.what());
    }
}

void AppStart::SDKLoginSever() { forward("SDKLogin"); }
void AppStart::SDKLoginOut() { forward("LoginOut"); }
void AppStart::SwitchAccount() { forward("SwitchAccount"); }
void AppStart::SDKLoginFailed() { forward("SDKLoginFailed"); }
void AppStart::QuitGame() { forward("QuitGame"); }
void AppStart::ShareFacebookSuccess() { forward("ShareFacebookSuccess"); }
void AppStart::ShareFacebookFail() { forward("ShareFacebookFail"); }

}  // namespace hm
