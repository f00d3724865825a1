/*
 * Splits file lists into lines and lines into entries, and judges the paths they name.
 * parseHashedListEntry builds on parseListEntry, which in turn asks relativePathProblem, so a
 * refused path stops an entry before its hash and size are read. Problems travel as text, and an
 * empty text means none. clientOwnFileProblem is a separate question that the parsers do not ask,
 * so a caller that writes files has to ask it as well.
 */
#include "formats/file_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "formats/text_lines.h"
#include "platform/system/confined_folder.h"
#include "platform/system/preferences.h"

namespace hm {

std::string relativePathProblem(std::string_view path) {
    if (path.empty()) return "the path is empty";
    if (path.front() == '/') return "the path is absolute";
    if (path.find('\\') != std::string_view::npos) return "the path holds a backslash";
    // Any colon in second place counts, so "C:/x" and "a:b" are both refused.
    if (path.size() >= 2 && path[1] == ':') return "the path starts with a drive letter";
    if (path.find('\0') != std::string_view::npos) return "the path holds a NUL character";
    for (auto& part : splitAt(path, '/')) {
        if (part.empty()) return "the path has an empty segment";
        if (part == "." || part == "..") return "the path has a \"" + part + "\" segment";
    }
    return "";
}

std::string clientOwnFileProblem(std::string_view path) {
    auto sameNoCase = [](std::string_view a, std::string_view b) {
        // The sizes are compared first because std::equal reads as many characters of b as a has.
        // The casts matter since std::tolower is undefined for negative char values.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    // These names are compared with the whole path, so "sub/GameVersion.txt" is not caught;
    // temporary names are looked for in every segment.
    if (sameNoCase(path, "GameVersion.txt") || sameNoCase(path, Preferences::fileName()) ||
        sameNoCase(path, kIndexSerialFile))
        return "the client's own file";
    for (auto& part : splitAt(path, '/'))
        if (files::isTemporaryName(part)) return "the name of a temporary file of the client";
    return "";
}

std::vector<std::string> packagedListLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before the next line
            // starts.
            current.clear();
            // CR LF counts as one break: "a\r\nb" gives two lines, while "a\n\nb" gives three, the
            // middle one empty.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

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
    // Capital digits are refused because signedFileProblem later compares hashes as plain strings.
    if (hash.size() != 64 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
        h.problem = "field 2 is not a SHA-256 in lowercase hexadecimal";
        return h;
    }
    const std::string& size = fields[3];
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), n);
    // from_chars stops at the first character that is no digit, so "12x" would give 12; the end
    // test refuses it. A number past 64 bits fails through ec.
    if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos || ec != std::errc() ||
        end != size.data() + size.size()) {
        h.problem = "field 3 is not a size in bytes";
        return h;
    }
    h.path = e.path;
    h.sha256 = hash;
    h.size = n;
    return h;
}

}  // namespace hm
