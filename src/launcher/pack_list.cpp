/*
 * Splits the list text into entries, counting every non-empty line, so `counted` equals the number
 * of entries.
 */
#include "launcher/pack_list.h"

#include "launcher/text_lines.h"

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

}  // namespace hm
