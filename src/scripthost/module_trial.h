// A trial of a module image before it replaces the running module: every check a load makes (the
// image's structure, the runtime's load, the verifier, the entry method) made in a scratch domain
// that is unloaded right after, so that the running module, its domain and its scene stay as
// they are whatever the new image holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hm {

// Empty when a load of `image` would reach the entry method (`method` of `entryType`, static,
// taking one argument); else why not, in the words a load would use. Main thread only, outside
// any call into script code. An image that passes is remembered as verified, so the load that
// follows does not verify it again.
std::string moduleTrialFault(const std::vector<std::uint8_t>& image, const std::string& entryType,
                             const std::string& method);

}  // namespace hm
