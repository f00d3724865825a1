// The version list of the update server ("VersionManage.txt"): one line per published version,
// "flag|version|size in megabytes". Read against the local version number, it gives the update
// offer: the newer versions' list names and texts and their summed size as the prompt shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// The version list against the local version number. Lines whose flag is 1 and whose version
// is newer, in file order, give the list names (flag as written + version digits + ".txt") and
// the version texts; their sizes are summed in single precision. Lines that cannot be read are
// skipped and counted in `skippedCount`; the first few are described in `skipped`. Empty lines
// (a final line break included) are skipped silently.
struct VersionOffer {
    static constexpr std::size_t kMaxSkippedShown = 10;
    std::vector<std::string> txtList;
    std::vector<std::string> verName;
    float sizeSum = 0;
    std::vector<std::string> skipped;
    std::size_t skippedCount = 0;
};
VersionOffer parseVersionList(std::string_view text, std::int64_t localNumber);

// The size sum as the update prompt shows it: rounded to two decimals (halfway to even) and
// written in the shortest form (3 stays 3, 3.25 stays 3.25).
std::string formatDownloadSize(float sizeSum);

// A decimal number in single precision, white space around allowed. None when it is not one.
std::optional<float> parseSingle(std::string_view text);

}  // namespace hm
