/*
 * Reads version texts in two ways: versionNumber joins the digits into one integer for comparing,
 * while versionParts keeps the first three parts apart.
 */
#include "formats/version_text.h"

#include <algorithm>
#include <stdexcept>

#include "formats/text_lines.h"
#include "platform/system/numbers.h"

namespace hm {

std::string versionDigits(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    // Other characters stay in, so "1.0b" becomes "10b" and versionNumber gives none.
    for (char c : text)
        if (c != 'v' && c != '.') digits.push_back(c);
    return digits;
}

std::optional<std::int64_t> versionNumber(std::string_view text) { return parseInt64(versionDigits(text)); }

std::array<int, 3> versionParts(const std::vector<std::string>& versions) {
    std::array<int, 3> result{0, 0, 0};
    for (auto& entry : versions) {
        if (entry.empty()) continue;
        auto parts = splitAt(entry, '.');
        if (parts.size() < 3) throw std::invalid_argument("\"" + entry + "\" has fewer than three parts");
        std::string major = parts[0];
        // Only the first part loses its "v"; one in a later part makes that part no number.
        major.erase(std::remove(major.begin(), major.end(), 'v'), major.end());
        const std::string* texts[3] = {&major, &parts[1], &parts[2]};
        for (int i = 0; i < 3; ++i) {
            auto v = parseInt32(*texts[i]);
            if (!v) throw std::invalid_argument("\"" + *texts[i] + "\" is not a number");
            // Each later text overwrites all three numbers, so the last one stands.
            result[static_cast<std::size_t>(i)] = *v;
        }
    }
    return result;
}

}  // namespace hm
