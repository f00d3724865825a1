// Fuzz target: the resource-pack list as the pack download reads it: each line's path, and the
// SHA-256 and size it gives of its file, which are read only where they are well formed.
#include <cstdint>
#include <string>

#include "formats/pack_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    hm::PackList list = hm::parsePackList(text);
    if (list.counted != static_cast<int>(list.entries.size())) __builtin_trap();
    for (auto& e : list.entries) {
        if (!e.problem.empty() && (!e.path.empty() || !e.sha256.empty() || e.size)) __builtin_trap();
        if (!e.sha256.empty() && e.sha256.size() != 64) __builtin_trap();
    }
    for (auto& [path, entry] : hm::hashedPackEntries(text))
        if (path != entry.path || entry.sha256.size() != 64) __builtin_trap();
    return 0;
}
