// Fuzz target: the text files of the update server and the package, through every parser.
#include <cstdint>
#include <string>

#include "launcher/pack_list.h"
#include "launcher/update_files.h"
#include "launcher/util.h"
#include "launcher/text_lines.h"
#include "platform/system/device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    hm::parseVersionList(text, 104);
    for (auto& line : hm::packagedListLines(text)) hm::parseListEntry(line);
    for (auto& line : hm::splitLines(text)) {
        auto entry = hm::parseListEntry(line);
        if (entry.problem.empty()) hm::clientOwnFileProblem(entry.path);
    }
    hm::PackList pack = hm::parsePackList(text);
    if (pack.counted != static_cast<int>(pack.entries.size())) __builtin_trap();
    for (auto& entry : pack.entries)
        if (entry.problem.empty() && !hm::relativePathProblem(entry.path).empty()) __builtin_trap();
    hm::versionNumber(text);
    hm::formatDownloadSize(hm::parseSingle(text).value_or(0));
    try {
        hm::device().platform = hm::PlatformKind::Android;
        hm::Util::AppResDataPath(hm::splitLines(text));
        hm::Util::AppVersion(hm::splitLines(text));
    } catch (const std::exception&) {  // the utilities raise errors by design
    }
    return 0;
}
