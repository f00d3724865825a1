// The resource-pack list of the update server ("UpdateFile/DownResPack.txt"), parsed in one
// place: lines at line feeds, empty lines skipped, every other line counted, field 1 the file's
// relative path. Lines whose path cannot be used under the data folder (no path field, or a path
// that would leave it) are kept with the reason, so the caller can count and log them. What a
// line says of its file beyond the path (field 2 its SHA-256, field 3 its size, as the publishing
// tools write them) is read wherever it is well formed, so that a client that verifies no
// signature still knows a damaged file from the listed one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_list.h"

namespace hm {

inline constexpr std::string_view kPackListName = "DownResPack.txt";

// A line of the pack list: its path, and the file's SHA-256 and size where the line gives them
// well formed (empty / none otherwise).
struct PackEntry : ListEntry {
    std::string sha256;
    std::optional<std::uint64_t> size;
};

struct PackList {
    int counted = 0;                // the non-empty lines, usable or not
    std::vector<PackEntry> entries; // one per non-empty line, in file order
};

PackList parsePackList(std::string_view text);

// The usable lines of a signed pack list by path (a later line for a path replaces an earlier
// one); lines without a usable path, hash and size are left out.
std::map<std::string, HashedEntry> hashedPackEntries(std::string_view text);

}  // namespace hm
