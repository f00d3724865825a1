/*
 * Turns decimal text into range-checked integers. parseInt32 narrows the result of parseInt64,
 * which trims, takes off one sign and reads the rest as an unsigned magnitude, so both accept the
 * same spellings.
 */
#include "platform/system/numbers.h"

#include <charconv>
#include <limits>

namespace hm {

std::string_view trimSpace(std::string_view t) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    return t;
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
    std::string_view t = trimSpace(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // For an unsigned target from_chars accepts no sign, so "+-5" fails here; the end test refuses
    // trailing text, as in "12a".
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative side reaches one further: 9223372036854775808 passes only with a minus, and
        // the minimum is returned directly because that magnitude does not fit before negation.
        if (magnitude > max + 1) return std::nullopt;
        return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    auto v = parseInt64(text);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

}  // namespace hm
