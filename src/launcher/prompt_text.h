// The launcher's prompt texts filled in: a capital X in a message of the launcher's table stands
// for the value the prompt shows (the download size, a version).
#pragma once

#include <string>
#include <string_view>

namespace hm {

// Replaces every capital X of a message by the text.
std::string fillMessage(std::string message, std::string_view x);

}  // namespace hm
