// Errors of a host call, raised into the script code that made it: the call returns normally and
// the exception is thrown in the script as it unwinds back there.
#pragma once

#include <string>

namespace hm {

// `kind` is "NullReferenceException", "ArgumentException" or "InvalidOperationException" (any
// other kind raises the last). A null reference is also logged, since its own text says nothing.
void raiseIntoScript(const char* kind, const std::string& message);

}  // namespace hm
