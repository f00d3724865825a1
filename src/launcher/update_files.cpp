/*
 * Turns the text of version lists and file lists into checked values, keeping no state between
 * calls. A rejected input comes back as an empty optional or a filled problem text, and an empty
 * problem text means accepted. parseVersionList picks the versions newer than the local number;
 * the lines of each version's file list then go through parseListEntry, and through
 * parseHashedListEntry when UpdateTrust is enabled. Neither of these calls clientOwnFileProblem,
 * so a caller that writes files has to make that test itself.
 */
#include "launcher/update_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "launcher/text_lines.h"
#include "platform/system/confined_folder.h"
#include "platform/system/preferences.h"
#include "platform/system/log.h"
#include "platform/system/numbers.h"

namespace hm {

// Drops each 'v' and dot and reads the rest as one number: v1.2.3 gives 123.
std::optional<std::int64_t> versionNumber(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (c != 'v' && c != '.') digits.push_back(c);
    return parseInt64(digits);
}

std::string relativePathProblem(std::string_view path) {
    // Has to come first, since front() on an empty view is undefined.
    if (path.empty()) return "the path is empty";
    if (path.front() == '/') return "the path is absolute";
    if (path.find('\\') != std::string_view::npos) return "the path holds a backslash";
    if (path.size() >= 2 && path[1] == ':') return "the path starts with a drive letter";
    if (path.find('\0') != std::string_view::npos) return "the path holds a NUL character";
    // Whole segments are compared, so a/../b is refused while a..b passes.
    for (auto& part : splitAt(path, '/')) {
        if (part.empty()) return "the path has an empty segment";
        if (part == "." || part == "..") return "the path has a \"" + part + "\" segment";
    }
    return "";
}

// The updater writes GameVersion.txt only after all files of a version are in; a list entry at
// that path would break this rule. The whole path is compared, ignoring case, so
// sub/GameVersion.txt does not match here.
std::string clientOwnFileProblem(std::string_view path) {
    auto sameNoCase = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    if (sameNoCase(path, "GameVersion.txt") || sameNoCase(path, Preferences::fileName()))
        return "the client's own file";
    // Folder names are tested too, not just the last segment.
    for (auto& part : splitAt(path, '/'))
        if (files::isTemporaryName(part)) return "the name of a temporary file of the client";
    return "";
}

// Blank lines are kept, but a final line break adds no empty line: "a\r\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> packagedListLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before reuse.
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// On a problem the path stays empty, which the updater relies on when it looks for entries that
// stand where a folder is needed.
ListEntry parseListEntry(const std::string& line) {
    ListEntry e;
    e.line = line;
    auto fields = splitFields(line);
    if (fields.size() < 2) {
        e.problem = "the line has no path field";
        return e;
    }
    std::string problem = relativePathProblem(fields[1]);
    if (!problem.empty()) {
        e.problem = problem;
        return e;
    }
    e.path = fields[1];
    return e;
}

HashedEntry parseHashedListEntry(const std::string& line) {
    HashedEntry h;
    ListEntry e = parseListEntry(line);
    if (!e.problem.empty()) {
        h.problem = e.problem;
        return h;
    }
    auto fields = splitFields(line);
    if (fields.size() < 4) {
        h.problem = "the line has no SHA-256 and size fields";
        return h;
    }
    const std::string& hash = fields[2];
    if (hash.size() != 64 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
        h.problem = "field 2 is not a SHA-256 in lowercase hexadecimal";
        return h;
    }
    const std::string& size = fields[3];
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), n);
    // from_chars reads 12 from "12x" and reports success, so the end is compared as well; a size
    // of 2^64 or more is caught by ec.
    if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos || ec != std::errc() ||
        end != size.data() + size.size()) {
        h.problem = "field 3 is not a size in bytes";
        return h;
    }
    // Filled only after every check has passed, so a refused entry carries no path, hash or size.
    h.path = e.path;
    h.sha256 = hash;
    h.size = n;
    return h;
}

std::optional<float> parseSingle(std::string_view text) {
    std::string_view t = trimSpace(text);
    // from_chars takes no leading plus sign.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which would spoil the size sum.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// verName and txtList grow together, so equal indexes mean the same version. With local number
// 122, the fields 1, v1.2.3 and 4.5 offer v1.2.3 with the list 1123.txt and add 4.5 to the sum.
VersionOffer parseVersionList(std::string_view text, std::int64_t localNumber) {
    VersionOffer offer;
    // A list of garbage would otherwise describe every one of its lines.
    auto skip = [&offer](std::string why) {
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
        // Other flags and versions not above the local one are passed over without counting as
        // skipped.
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
        if (*number <= localNumber) continue;
        auto size = parseSingle(fields[2]);
        // No continue here: the version is still offered, though the note also raises
        // skippedCount.
        if (!size) skip("the size of " + logQuote(line) + " is not a number; counted as 0");
        std::string digits;
        for (char c : fields[1])
            if (c != 'v' && c != '.') digits.push_back(c);
        offer.verName.push_back(fields[1]);
        offer.txtList.push_back(fields[0] + digits + ".txt");
        offer.sizeSum += size.value_or(0.0f);
    }
    return offer;
}

std::string formatDownloadSize(float sizeSum) {
    double v = static_cast<double>(sizeSum);
    // A sum of 0.125 becomes 12.5, then 12, and is shown as 0.12.
    double rounded = std::nearbyint(v * 100.0) / 100.0;  // the default rounding mode: halfway to even
    if (rounded == 0) rounded = 0;                         // no "-0"
    // The largest float has 39 digits before the point, so 64 characters are enough.
    char buf[64];
    // Fixed notation: a round size such as 100000 must not turn into "1e+05".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Replaces each capital X. The inserted text goes straight to the output, so an X inside it is not
// replaced again.
std::string fillMessage(std::string message, std::string_view x) {
    std::string out;
    for (char c : message) {
        if (c == 'X')
            out.append(x);
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace hm
