// A parameterless delegate of script code held by the host as a callback: kept alive by a GC
// handle, called in its domain (a call after the domain is gone does nothing), and a failure
// raises ScriptError with the managed stack trace.
#pragma once

#include <functional>

typedef struct _MonoObject MonoObject;

namespace hm {

class ScriptDomain;

std::function<void()> managedAction(ScriptDomain& domain, MonoObject* delegate);

}  // namespace hm
