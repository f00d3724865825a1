// The resource-pack list of the update server ("UpdateFile/DownResPack.txt"), parsed in one
// place: lines at line feeds, empty lines skipped, every other line counted, field 1 the file's
// relative path. Lines whose path cannot be used under the data folder (no path field, or a path
// that would leave it) are kept with the reason, so the caller can count and log them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_list.h"

namespace hm {

inline constexpr std::string_view kPackListName = "DownResPack.txt";

struct PackList {
    int counted = 0;                // the non-empty lines, usable or not
    std::vector<ListEntry> entries; // one per non-empty line, in file order
};

PackList parsePackList(std::string_view text);

// The usable lines of a signed pack list by path (a later line for a path replaces an earlier
// one); lines without a usable path, hash and size are left out.
std::map<std::string, HashedEntry> hashedPackEntries(std::string_view text);

}  // namespace hm
