/*
 * Cuts a text at each separator in one pass and copies the pieces, so n separators give n + 1
 * strings.
 */
#include "formats/text_lines.h"

namespace hm {

std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

}  // namespace hm
