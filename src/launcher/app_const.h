// The product constants: the update server's base URL, the product word, this app's key in the
// update server's URL list and two folder names. WebUrl is a deployment setting: compiled in
// (the CMake cache variable HM_WEB_URL) and open to a command-line override for development.
#pragma once

#include <string>

#include "formats/app_identity.h"

namespace hm {

class AppConst {
public:
    static std::string WebUrl;  // ends with "/"
    static inline const std::string AppName{kProductWord};
    static constexpr int AppIndex = kAppKey;
    static inline const std::string AssetDirname = "StreamingAssets";
    static inline const std::string BundleDirname = "AssetsBundle";
    static constexpr bool IdDebugModel = false;
};

}  // namespace hm
