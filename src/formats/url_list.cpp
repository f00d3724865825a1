/*
 * Looks up an app's key in the URL list; both lookups run through all lines, so a later line for
 * the key overrides an earlier one.
 */
#include "formats/url_list.h"

#include "formats/text_lines.h"

namespace hm {

std::string urlListPath(std::string_view productWord) { return std::string(productWord) + "/UrlManage.txt"; }

int urlListKeyLine(const std::vector<std::string>& lines, std::string_view key) {
    int found = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Splitting an empty line gives one empty field, which would match an empty key.
        if (lines[i].empty()) continue;
        if (splitFields(lines[i])[0] == key) found = static_cast<int>(i + 1);
    }
    return found;
}

std::string resourceBase(const std::vector<std::string>& lines, std::string_view key, UrlListPlatform platform,
                         std::string_view prefix) {
    std::string result;
    const auto field = static_cast<std::size_t>(platform);
    for (auto& line : lines) {
        if (line.empty()) continue;
        auto fields = splitFields(line);
        if (fields[0] != key) continue;
        // The enum value is the field index, and the prefix is joined as it stands: for "7|a|b",
        // Ios and "P/" give "P/b".
        result = std::string(prefix) + fields.at(field);
    }
    return result;
}

}  // namespace hm
