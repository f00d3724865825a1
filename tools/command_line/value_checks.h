// The values the two programs take on their command lines, read in one place: whole numbers,
// positive numbers, update-server base URLs, gateway hosts and the development server's fault
// settings. Each reader returns what is wrong with a value (empty when it is fit) in words that
// say what is expected, so every complaint about one reads the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hm::cli {

// Decimal digits only (no sign, no spaces), from `min` to `max`.
std::string checkWholeNumber(std::string_view value, std::uint64_t min, std::uint64_t max, std::uint64_t* out = nullptr);

// A finite decimal number above 0 ("30", "59.94", "1e3"); with `zeroToo`, 0 or above.
std::string checkPositiveNumber(std::string_view value, double* out = nullptr, bool zeroToo = false);

// An update server's base URL: http:// or https://, a host, and a final "/" (unless
// `slashOptional`).
std::string checkBaseUrl(std::string_view value, bool slashOptional = false);

// An update-server tree: an existing folder, or its server's base URL.
std::string checkTreeAddress(std::string_view value);

// A numeric IPv4 address, or a host name that resolves to one; `numeric` receives the address.
std::string resolveIpv4Host(std::string_view value, std::string& numeric);

// A fault of the development server: PATH=N or PATH=N:M, PATH an absolute request path.
struct FaultSetting {
    enum class Shape { Status, Bytes, BytesAndMs };
    std::string path;
    std::uint64_t first = 0;   // the status, or the bytes
    std::uint64_t second = 0;  // BytesAndMs: the milliseconds
};
std::string parseFaultSetting(std::string_view value, FaultSetting::Shape shape, FaultSetting* out = nullptr);

// The name among `names` nearest to `word` (at most a third of its letters wrong, and at most
// three); empty when none is that near.
std::string nearestName(std::string_view word, const std::vector<std::string>& names);

}  // namespace hm::cli
