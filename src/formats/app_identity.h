// Who this app is on the update server: the product word (the folder of the update tree under
// the base URL, and the data folder's name in lower case) and the app's key in the URL list. The
// client and the update-server tools read a tree by these same two.
#pragma once

#include <string_view>

namespace hm {

inline constexpr std::string_view kProductWord = "Hollowmere";
inline constexpr int kAppKey = 200;

}  // namespace hm
