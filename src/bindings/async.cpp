// The main thread's synchronization context for script code, twin of managed/HostApi/Async.cs:
// the frame clock that Host.Delay and Host.NextFrame wait on, and the report of a failure after
// an await (or of a faulted task nobody awaited, which the finalizer thread reports).
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/scene.h"
#include "scripthost/host_call.h"
#include "scripthost/script_failures.h"

namespace hm {

using bindings::bind;
using bindings::bindFromAnyThread;

namespace {

double Context_Now() { return scriptScene() ? scriptScene()->clock().time() : 0.0; }
std::int64_t Context_Frame() { return scriptScene() ? static_cast<std::int64_t>(scriptScene()->clock().frame()) : 0; }
void Context_Report(MonoString* where, MonoString* description) {
    reportScriptFailure(scriptText(where), scriptText(description));
}

// The host's main thread (the one that runs the frames), asked from any thread.
MonoBoolean Context_OnMainThread() { return onScriptMainThread(); }

}  // namespace

void installAsyncBindings() {
    bind<Context_Now>("MainThreadContext::Now");
    bind<Context_Frame>("MainThreadContext::Frame");
    bindFromAnyThread<Context_Report>("MainThreadContext::Report");
    bindFromAnyThread<Context_OnMainThread>("MainThreadContext::OnMainThread");
}

}  // namespace hm
