// Where each phone platform finds its files in an update-server tree: the URL list's last line for
// this app's key picks the resource base exactly as the launcher picks it, and the base is judged
// by whether every address built on it can work.
#pragma once

#include <string>
#include <vector>

namespace hm {

struct ResourceBase {
    std::string platform;  // "android" or "ios"
    int line = 0;          // the URL list's line that gave it (1-based), 0 when none did
    std::string relative;  // the base relative to the tree's root, e.g. "Hollowmere/res/"
    std::string problem;   // why phones of this platform cannot use it, or ""
};

// The URL list's address relative to the tree's root.
std::string urlListAddress();

// The bases for the asked platforms, read from the URL list's text.
std::vector<ResourceBase> resourceBases(const std::string& urlListText, bool android, bool ios);

}  // namespace hm
