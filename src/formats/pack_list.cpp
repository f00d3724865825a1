/*
 * Reads the resource-pack list in two ways. parsePackList keeps an entry for each non-empty line,
 * with its problem or whatever hash and size are well formed, while hashedPackEntries keeps only
 * complete lines, keyed by path.
 */
#include "formats/pack_list.h"

#include <charconv>

#include "formats/text_lines.h"

namespace hm {

PackList parsePackList(std::string_view text) {
    PackList list;
    for (auto& line : splitLines(text)) {
        if (line.empty()) continue;
        ++list.counted;
        PackEntry entry;
        // Assigns only the ListEntry part; hash and size stay unset until checked below.
        static_cast<ListEntry&>(entry) = parseListEntry(line);
        if (entry.problem.empty()) {
            auto fields = splitFields(line);
            const std::string hash = fields.size() > 2 ? fields[2] : std::string();
            if (hash.size() == 64 && hash.find_first_not_of("0123456789abcdef") == std::string::npos) entry.sha256 = hash;
            const std::string size = fields.size() > 3 ? fields[3] : std::string();
            std::uint64_t n = 0;
            auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), n);
            // 20 digits are enough for the largest 64-bit number, 18446744073709551615.
            if (!size.empty() && size.size() <= 20 && size.find_first_not_of("0123456789") == std::string::npos &&
                ec == std::errc() && end == size.data() + size.size())
                entry.size = n;
        }
        list.entries.push_back(std::move(entry));
    }
    return list;
}

std::map<std::string, HashedEntry> hashedPackEntries(std::string_view text) {
    std::map<std::string, HashedEntry> entries;
    for (auto& line : splitLines(text)) {
        if (line.empty()) continue;
        HashedEntry e = parseHashedListEntry(line);
        // Assignment through the index lets a later line win.
        if (e.problem.empty()) entries[e.path] = e;
    }
    return entries;
}

}  // namespace hm
