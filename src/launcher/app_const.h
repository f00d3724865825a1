// The product constants: the update server's base URL, the product word, this app's key in the
// update server's URL list and two folder names. WebUrl is a deployment setting: compiled in
// (the CMake cache variable HM_WEB_URL) and open to a command-line override for development.
// Prefetch is how many files of an update's list (and of the pack's fetch list) may be fetched
// ahead of the step that stores them: compiled in (HM_PREFETCH, default 0: one file at a time)
// and open to the command line's --prefetch.
#pragma once

#include <string>

#include "formats/app_identity.h"

namespace hm {

class AppConst {
public:
    static std::string WebUrl;  // ends with "/"
    static int Prefetch;        // 0 or more
    static constexpr int kMaxPrefetch = 64;
    static inline const std::string AppName{kProductWord};
    static constexpr int AppIndex = kAppKey;
    static inline const std::string AssetDirname = "StreamingAssets";
    static inline const std::string BundleDirname = "AssetsBundle";
    static constexpr bool IdDebugModel = false;
};

}  // namespace hm
