// Version texts ("v1.0.5") as the version list, the local "GameVersion.txt" and the script
// module write them: the one comparable number the launcher orders versions by, and the three
// numbers a version text names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// A version text's comparable number: every "v" and "." removed, the rest a 64-bit decimal
// integer (white space around allowed). v1.0.5 gives 105, v1.10.0 gives 1100. None when the
// rest is not a number.
std::optional<std::int64_t> versionNumber(std::string_view text);

// The digits of a version text as a list name takes them: every "v" and "." removed, nothing
// else looked at ("v1.0.5" gives "105").
std::string versionDigits(std::string_view text);

// The major, minor and patch numbers of the last non-empty version text ("v2.0.1", a "v"
// anywhere in the first part); all 0 when there is none. Every non-empty text is read: one with
// fewer than three parts or a part that is not a number throws std::invalid_argument naming it.
std::array<int, 3> versionParts(const std::vector<std::string>& versions);

}  // namespace hm
