#include "formats/pack_list.h"

#include "formats/text_lines.h"

namespace hm {

PackList parsePackList(std::string_view text) {
    PackList list;
    for (auto& line : splitLines(text)) {
        if (line.empty()) continue;
        ++list.counted;
        list.entries.push_back(parseListEntry(line));
    }
    return list;
}

std::map<std::string, HashedEntry> hashedPackEntries(std::string_view text) {
    std::map<std::string, HashedEntry> entries;
    for (auto& line : splitLines(text)) {
        if (line.empty()) continue;
        HashedEntry e = parseHashedListEntry(line);
        if (e.problem.empty()) entries[e.path] = e;
    }
    return entries;
}

}  // namespace hm
