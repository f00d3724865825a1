// Fuzz target: a signed file list as the verifying client reads it: every line through the
// list-with-hashes parser and each entry's check against the bytes, and the text of a signature
// file read as a signature (the Ed25519 arithmetic itself is OpenSSL's).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/file_list.h"
#include "formats/pack_list.h"
#include "formats/signed_list.h"
#include "formats/text_lines.h"
#include "platform/system/signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (auto& line : hm::splitLines(text)) {
        hm::HashedEntry e = hm::parseHashedListEntry(line);
        if (e.problem.empty()) {
            // What the parser passes is always usable: a confined path and a whole SHA-256.
            if (e.path.empty() || e.sha256.size() != 64 || !hm::relativePathProblem(e.path).empty()) std::abort();
            hm::signedFileProblem(e, line);
        } else if (!e.path.empty() || !e.sha256.empty()) {
            std::abort();
        }
    }
    // A signed pack list as the pack download keeps it: only usable entries, by path.
    for (auto& [path, e] : hm::hashedPackEntries(text))
        if (path != e.path || !e.problem.empty() || e.sha256.size() != 64) std::abort();
    // A signature file: 128 hexadecimal digits, a final line break allowed; the key is no key, so
    // the text's reading is exercised without the costly verification.
    hm::listSignatureProblem("not a key", "1101.txt", text, text);
    if (auto bytes = hm::fromHex(text.substr(0, 128), 64); bytes && bytes->size() != 64) std::abort();
    return 0;
}
