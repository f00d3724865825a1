// The URL list of the update server ("<product>/UrlManage.txt" under the base URL): one line per
// app, "key|android path|ios path". The last line for an app's key gives each phone platform its
// resource base, where the build mark, the notice switch, the version list and the files lie.
// Nothing is trimmed: a carriage return stays part of the last field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hm {

enum class UrlListPlatform { Android = 1, Ios = 2 };  // the field that holds the platform's path

// The URL list's address relative to the base URL.
std::string urlListPath(std::string_view productWord);

// The 1-based number of the last line whose field 0 is the key, 0 when no line is.
int urlListKeyLine(const std::vector<std::string>& lines, std::string_view key);

// The resource base of a platform: `prefix` (the base URL and the product word) followed by the
// platform's field of the last line for the key; "" when no line is for the key. Throws
// std::out_of_range when a line for the key lacks the platform's field, whichever line it is.
std::string resourceBase(const std::vector<std::string>& lines, std::string_view key, UrlListPlatform platform,
                         std::string_view prefix);

}  // namespace hm
