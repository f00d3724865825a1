/*
 * Turns command-line text into values, or into the words of a complaint. The checks share one
 * contract: an empty string means the value is fit, and the caller's output is written only then,
 * so a failed check leaves it as it was. They build on one another: a tree address with a scheme
 * goes through the base URL check, and a fault setting passes its numbers to the whole-number
 * check. No state is kept between calls, but the folder and host checks ask the file system and
 * the resolver, so their answers can change from one call to the next.
 */
#include "tools/command_line/value_checks.h"

#include <netdb.h>
#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/system/log.h"
#include "platform/transfer/transfer_address.h"

namespace hm::cli {

namespace {

// The empty test is needed because all_of is true for an empty range.
bool allDigits(std::string_view v) {
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string got(std::string_view value) { return ", got " + logQuote(value, 60); }

}  // namespace

std::string checkWholeNumber(std::string_view value, std::uint64_t min, std::uint64_t max, std::uint64_t* out) {
    // UINT64_MAX stands for "no upper limit" in the wording: a minimum of 1 then reads "a whole
    // number, 1 or above".
    std::string expected = max == UINT64_MAX ? "a whole number, " + std::to_string(min) + " or above"
                                             : "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    std::uint64_t n = 0;
    if (!allDigits(value)) return "expected " + expected + got(value);
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // Digits alone can still overflow: 18446744073709551616 is one past the 64-bit range and comes
    // back as an error in ec. Leading zeros are accepted, so "007" is 7.
    if (ec != std::errc() || end != value.data() + value.size() || n < min || n > max)
        return "expected " + expected + got(value);
    if (out) *out = n;
    return {};
}

std::string checkPositiveNumber(std::string_view value, double* out, bool zeroToo) {
    double d = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), d);
    // The end test refuses trailing text: "30x" parses as 30 but stops at the x. from_chars also
    // reads "inf" and "nan", which only isfinite turns away.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !std::isfinite(d) ||
        !(zeroToo ? d >= 0 : d > 0))
        return std::string(zeroToo ? "expected a number, 0 or above" : "expected a number above 0") + got(value);
    if (out) *out = d;
    return {};
}

std::string checkBaseUrl(std::string_view value, bool slashOptional) {
    TransferAddress a = parseTransferAddress(value);
    const std::string expected =
        slashOptional ? "expected an http:// or https:// URL" : "expected an http:// or https:// base URL ending in /";
    if (a.kind != TransferAddress::Kind::Http) return expected + got(value);
    std::string_view rest = value.substr(value.find("://") + 3);
    if (rest.empty() || rest.front() == '/' || rest.front() == ':' || rest.front() == '?' || rest.front() == '#')
        return "the URL names no host" + got(value);
    // The bytes are taken as unsigned so that those above 0x7f, as in UTF-8 text, do not turn
    // negative and count as control characters.
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return "the URL holds spaces or control characters" + got(value);
    if (!slashOptional && value.back() != '/') return "must end with /" + got(value);
    return {};
}

std::string checkTreeAddress(std::string_view value) {
    // "://" alone decides the reading: a value holding it is never looked up as a folder.
    if (value.find("://") != std::string_view::npos) {
        std::string why = checkBaseUrl(value, true);
        return why.empty() ? why : why + " (or a folder)";
    }
    // With an error_code, is_directory reports a failed lookup as false instead of throwing.
    std::error_code ec;
    if (value.empty() || value.find('\0') != std::string_view::npos ||
        !std::filesystem::is_directory(std::filesystem::path(value), ec))
        return "expected a folder or an http:// or https:// URL; there is no folder " + logQuote(value, 120);
    return {};
}

std::string resolveIpv4Host(std::string_view value, std::string& numeric) {
    // A NUL is refused because c_str() below would end there and only the front of the name would
    // be resolved.
    if (value.empty() || value.size() > 253 || value.find('\0') != std::string_view::npos)
        return "expected a numeric IPv4 address or a host name" + got(value);
    std::string host(value);
    in_addr a{};
    // An address already in dotted form is returned as typed, without a lookup.
    if (::inet_pton(AF_INET, host.c_str(), &a) == 1) {
        numeric = host;
        return {};
    }
    addrinfo hints{};
    // Asking for AF_INET only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (found) ::freeaddrinfo(found);
        return "cannot resolve the host " + logQuote(value, 60) + " to an IPv4 address (" + ::gai_strerror(rc) + ")";
    }
    // The first address found is used, and it is turned into text before the list that owns it is
    // freed.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    numeric = text;
    return {};
}

std::string parseFaultSetting(std::string_view value, FaultSetting::Shape shape, FaultSetting* out) {
    using Shape = FaultSetting::Shape;
    const char* form = shape == Shape::Status ? "PATH=STATUS" : shape == Shape::Bytes ? "PATH=BYTES" : "PATH=BYTES:MS";
    // The last '=' splits the value, so a path may hold one itself: "/a=b=404" gives "/a=b" and
    // "404".
    auto eq = value.rfind('=');
    if (eq == std::string_view::npos) return std::string("expected ") + form + got(value);
    FaultSetting f;
    f.path = std::string(value.substr(0, eq));
    if (f.path.empty() || f.path.front() != '/')
        return std::string("PATH must be a request path starting with / (as in /Hollowmere/UrlManage.txt)") + got(value);
    std::string_view v = value.substr(eq + 1);
    std::string_view a = v, b;
    auto colon = v.find(':');
    // Other shapes leave a colon inside the number, where the digit check refuses it. Here
    // "10:500" becomes 10 and 500.
    if (shape == Shape::BytesAndMs) {
        if (colon == std::string_view::npos) return std::string("expected ") + form + got(value);
        a = v.substr(0, colon);
        b = v.substr(colon + 1);
    }
    // A plain byte count may be 0, but one paired with milliseconds starts at 1; both end at 2^40.
    std::string why = shape == Shape::Status ? checkWholeNumber(a, 100, 599, &f.first)
                                             : checkWholeNumber(a, shape == Shape::Bytes ? 0 : 1, 1ull << 40, &f.first);
    if (!why.empty()) return std::string(shape == Shape::Status ? "STATUS: " : "BYTES: ") + why;
    if (shape == Shape::BytesAndMs)
        if (std::string w = checkWholeNumber(b, 0, 3'600'000, &f.second); !w.empty()) return "MS: " + w;
    if (out) *out = std::move(f);
    return {};
}

std::string nearestName(std::string_view word, const std::vector<std::string>& names) {
    // Edits between the words (a letter added, dropped or changed, or two neighbours swapped),
    // over bytes: command-line words are short.
    if (word.size() > 64) return {};
    // Both words must be at most 64 bytes, since a row needs one cell more than b has letters. The
    // caller checks both lengths.
    auto distance = [](std::string_view a, std::string_view b) {
        // Three rows of the table: the one before the last is needed for a swap.
        std::size_t rows[3][66];
        std::size_t *before = rows[0], *last = rows[1], *now = rows[2];
        for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            now[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                now[j] = std::min({last[j] + 1, now[j - 1] + 1, last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                // A swap reaches two rows back, hence the guard: `before` holds nothing until the
                // second row. "sevre" to "serve" costs 1 this way instead of 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) now[j] = std::min(now[j], before[j - 2] + 1);
            }
            // The rows rotate by pointer; the oldest becomes the next one to overwrite.
            std::size_t* spare = before;
            before = last;
            last = now;
            now = spare;
        }
        return last[b.size()];
    };
    std::string best;
    // One more than the edits allowed, as the test below is strict: 5 letters allow 1, 9 or more
    // allow 3. Among equally near names the first stays.
    std::size_t bestDistance = std::min<std::size_t>(3, std::max<std::size_t>(1, word.size() / 3)) + 1;
    for (const auto& n : names)
        if (n.size() <= 64)
            if (std::size_t d = distance(word, n); d < bestDistance) bestDistance = d, best = n;
    return best;
}

}  // namespace hm::cli
