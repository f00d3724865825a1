// The notice switch of the update server ("OpenServiceNotice.txt"): a phone starts only when it
// is off; any other text is the notice the player is shown.
#pragma once

#include <string_view>

namespace hm {

// Only the exact text "false" means no notice.
inline bool noticeIsOff(std::string_view text) { return text == "false"; }

}  // namespace hm
