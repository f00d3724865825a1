// Fuzz target: a signed file list as the verifying client reads it: every line through the
// list-with-hashes parser, each entry's check against the bytes, and the list's signature check
// with the text's head standing in for the signature file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/text_lines.h"
#include "launcher/update_files.h"
#include "launcher/update_trust.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (auto& line : hm::splitLines(text)) {
        hm::HashedEntry e = hm::parseHashedListEntry(line);
        if (e.problem.empty()) {
            // What the parser passes is always usable: a confined path and a whole SHA-256.
            if (e.path.empty() || e.sha256.size() != 64 || !hm::relativePathProblem(e.path).empty()) std::abort();
            hm::UpdateTrust::fileProblem(e, line);
        } else if (!e.path.empty() || !e.sha256.empty()) {
            std::abort();
        }
    }
    const std::string key = "ce52687ffb8b76868ce4f58addc1a6ac273991fcd832f35afa6554379fbf108d";
    hm::UpdateTrust::listProblem(key, "1101.txt", text, text.substr(0, 129));
    hm::UpdateTrust::listProblem(text.substr(0, 64), "DownResPack.txt", text, text);
    return 0;
}
