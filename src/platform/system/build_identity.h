// The identity of this build of the client: the linker's build ID of the executable or library
// this code is part of, in hex. What a build of the host once found true of a file (a module
// image that passed its checks) is kept under it, so a later build checks again.
#pragma once

#include <string>

namespace hm {

// Empty when the build carries no ID.
const std::string& buildIdentity();

}  // namespace hm
