// The report of script failures outside the host's calls, twin of managed/HostApi/Failures.cs: an
// exception left unhandled on a thread of the module, an item of the thread pool or a finalizer
// reaches the script failure log (which counts repeats) from whichever thread it happened on.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "scripthost/script_failures.h"

namespace hm {

using bindings::bindFromAnyThread;

namespace {

void Failures_Report(MonoString* where, MonoString* description) {
    reportScriptFailure(scriptText(where), scriptText(description));
}

}  // namespace

void installFailureBindings() { bindFromAnyThread<Failures_Report>("UnhandledFailures::Report"); }

}  // namespace hm
