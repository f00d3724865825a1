// The check of a loaded module's method bodies, by the runtime's own verifier, before any of its
// code runs. The structural image check cannot see instructions that are well formed but mix up
// types (a damaged local index, a wrong call token): the runtime would compile them and crash.
#pragma once

#include <mono/metadata/image.h>

#include <string>

namespace hm {

// Empty when every method body of the module verifies; else the first fault, naming the type and
// the method ("Game.LineupGame.LoadBundles: Not Verifiable: …"). A module built with unsafe code
// declares that it is not verifiable; for it only invalid code is refused. A missing member of
// another assembly is left to the runtime, which raises it into script code when it is used.
std::string moduleCodeFault(MonoImage* image);

}  // namespace hm
