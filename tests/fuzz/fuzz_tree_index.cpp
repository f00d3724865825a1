// Fuzz target: the signed index of the update tree as a verifying client reads it: the parser,
// its round trip through the writer's form, the signature check (with the sample key, so a text
// that parses reaches the Ed25519 check) and the lookups of lists in what it gives.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/tree_index.h"

namespace {
// The sample publisher's public key (examples/keys/sample-publisher.pub).
const std::string kKey = "ce52687ffb8b76868ce4f58addc1a6ac273991fcd832f35afa6554379fbf108d";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    hm::ParsedTreeIndex parsed = hm::parseTreeIndex(text);
    if (parsed.problem.empty()) {
        // What parses is a signed part ending with a line break, followed by the signature line.
        if (parsed.body.empty() || parsed.body.back() != '\n' || text.compare(0, parsed.body.size(), parsed.body) != 0)
            std::abort();
        for (auto& [path, hashes] : parsed.index.files) {
            if (path.empty() || hashes.empty()) std::abort();
            for (auto& h : hashes)
                if (h.size() != 64) std::abort();
            hm::indexedTextProblem(parsed.index, path, text);
        }
        // The writer's form of what was read reads back as the same index.
        hm::ParsedTreeIndex again = hm::parseTreeIndex(hm::treeIndexText(hm::treeIndexBody(parsed.index), parsed.signature));
        if (!again.problem.empty() || again.index.serial != parsed.index.serial ||
            again.index.expires != parsed.index.expires || again.index.files != parsed.index.files)
            std::abort();
        hm::indexFreshness(parsed.index, parsed.index.serial, parsed.index.expires);
    } else if (!parsed.index.files.empty() || !parsed.body.empty()) {
        std::abort();
    }
    hm::TreeIndex out;
    if (hm::verifyTreeIndex(kKey, text, out).empty() && out.serial != parsed.index.serial) std::abort();
    return 0;
}
