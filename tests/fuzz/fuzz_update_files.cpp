// Fuzz target: the text files of the update server and the package, through every parser.
#include <cstdint>
#include <string>

#include "formats/file_list.h"
#include "formats/pack_list.h"
#include "formats/text_lines.h"
#include "formats/url_list.h"
#include "formats/version_list.h"
#include "formats/version_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    hm::parseVersionList(text, 104);
    for (auto& line : hm::packagedListLines(text)) hm::parseListEntry(line);
    for (auto& line : hm::splitLines(text)) {
        auto entry = hm::parseListEntry(line);
        // Only an entry that parsed is asked about further; a line with a problem stops at the
        // parser.
        if (entry.problem.empty()) hm::clientOwnFileProblem(entry.path);
    }
    hm::PackList pack = hm::parsePackList(text);
    // A failed check traps, which kills the process and so counts as a crash. The parser's own
    // count must match the entries it returned, those with a problem included.
    if (pack.counted != static_cast<int>(pack.entries.size())) __builtin_trap();
    for (auto& entry : pack.entries)
    {
        if (entry.problem.empty() && !hm::relativePathProblem(entry.path).empty()) __builtin_trap();
        // A hash may be empty, but one that is present belongs to an entry without a problem and
        // has 64 characters, a SHA-256 in hex.
        if (!entry.sha256.empty() && (!entry.problem.empty() || entry.sha256.size() != 64)) __builtin_trap();
        if (entry.size && !entry.problem.empty()) __builtin_trap();
    }
    hm::versionNumber(text);
    hm::formatDownloadSize(hm::parseSingle(text).value_or(0));
    const auto lines = hm::splitLines(text);
    hm::urlListKeyLine(lines, "200");
    for (auto platform : {hm::UrlListPlatform::Android, hm::UrlListPlatform::Ios}) {
        // The try sits inside the loop, so a throw for Android still lets Ios be looked up.
        try {
            hm::resourceBase(lines, "200", platform, "http://127.0.0.1/Hollowmere");
        } catch (const std::exception&) {  // a line for the key without the platform's field
        }
    }
    try {
        hm::versionParts(lines);
    } catch (const std::exception&) {  // the utilities raise errors by design
    }
    return 0;
}
