// Decimal text to numbers, the way the client's text files write them: optional white space
// around, an optional sign, decimal digits. Nothing else is accepted (no thousands separators,
// no hexadecimal); a value out of range is refused. None means "not a number of that kind".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hm {

std::optional<std::int32_t> parseInt32(std::string_view text);
std::optional<std::int64_t> parseInt64(std::string_view text);

// White space as the text files know it: space, tab, line feed, carriage return, vertical tab,
// form feed.
std::string_view trimSpace(std::string_view text);

}  // namespace hm
