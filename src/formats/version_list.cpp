/*
 * Turns the version list into an update offer and formats its size for the prompt.
 * parseVersionList takes each line through flag, field count, version and size in that order, so
 * lines with another numeric flag are dropped before anything else in them can be reported.
 */
#include "formats/version_list.h"

#include <charconv>
#include <cmath>

#include "formats/text_lines.h"
#include "formats/version_text.h"
#include "platform/system/log.h"
#include "platform/system/numbers.h"

namespace hm {

// from_chars takes no leading plus sign, so one is removed first. It does take "inf" and "nan",
// which the finite test refuses.
std::optional<float> parseSingle(std::string_view text) {
    std::string_view t = trimSpace(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

VersionOffer parseVersionList(std::string_view text, std::int64_t localNumber) {
    VersionOffer offer;
    // A list of garbage would otherwise describe every one of its lines.
    auto skip = [&offer](std::string why) {
        // Beyond the limit only the count grows: 25 notes leave 10 texts and a count of 25.
        if (offer.skipped.size() < VersionOffer::kMaxSkippedShown) offer.skipped.push_back(std::move(why));
        ++offer.skippedCount;
    };
    for (auto& line : splitLines(text)) {
        if (line.empty()) continue;
        auto fields = splitFields(line);
        auto flag = parseInt64(fields[0]);
        if (!flag) {
            skip("the flag of " + logQuote(line) + " is not a number");
            continue;
        }
        if (*flag != 1) continue;
        if (fields.size() < 3) {
            skip(logQuote(line) + " has fewer than three fields");
            continue;
        }
        auto number = versionNumber(fields[1]);
        if (!number) {
            skip("the version of " + logQuote(line) + " is not a version");
            continue;
        }
        // The local version itself is not offered again.
        if (*number <= localNumber) continue;
        auto size = parseSingle(fields[2]);
        // Such a line is still offered, so skippedCount can include versions that are in the
        // offer.
        if (!size) skip("the size of " + logQuote(line) + " is not a number; counted as 0");
        offer.verName.push_back(fields[1]);
        // With local number 104, "1|v1.0.5|3.5" passes as 105 and gives "1105.txt".
        offer.txtList.push_back(fields[0] + versionDigits(fields[1]) + ".txt");
        offer.sizeSum += size.value_or(0.0f);
    }
    return offer;
}

std::string formatDownloadSize(float sizeSum) {
    // The scaling by 100 is done in double, so it adds no single-precision rounding of its own.
    double v = static_cast<double>(sizeSum);
    double rounded = std::nearbyint(v * 100.0) / 100.0;  // the default rounding mode: halfway to even
    if (rounded == 0) rounded = 0;                         // no "-0"
    // The largest float has 39 digits before the point, so fixed notation fits.
    char buf[64];
    // Fixed notation: a round size such as 100000 must not turn into "1e+05".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace hm
