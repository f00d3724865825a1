/*
 * Finds the GNU build ID of the loaded object that contains this very code. buildIdentity puts the
 * address of inspect into a Search and lets dl_iterate_phdr offer the loaded objects one by one;
 * inspect picks the one whose memory holds that address and has buildIdIn parse its note segments.
 * The result is computed once and kept.
 */
#include "platform/system/build_identity.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

namespace hm {

namespace {

constexpr char kHex[] = "0123456789abcdef";

struct Search {
    std::uintptr_t address = 0;  // of code in the object looked for
    std::string id;
};

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
std::size_t aligned4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The GNU build ID note in one note segment of a loaded object (the object's own memory).
std::string buildIdIn(const unsigned char* notes, std::size_t size) {
    for (std::size_t at = 0; at + sizeof(ElfW(Nhdr)) <= size;) {
        ElfW(Nhdr) head;
        std::memcpy(&head, notes + at, sizeof head);
        // Name and descriptor are each padded to four bytes. With a 12-byte header at 0, a 4-byte
        // name starts at 12, a 20-byte ID at 16, and the next note at 36.
        const std::size_t name = at + sizeof head, desc = name + aligned4(head.n_namesz);
        if (desc + head.n_descsz > size) break;
        if (head.n_type == NT_GNU_BUILD_ID && head.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0) {
            std::string hex;
            for (std::size_t i = 0; i < head.n_descsz; ++i) {
                hex += kHex[notes[desc + i] >> 4];
                hex += kHex[notes[desc + i] & 15];
            }
            return hex;
        }
        at = desc + aligned4(head.n_descsz);
    }
    return "";
}

int inspect(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + p.p_vaddr;
        holds = p.p_type == PT_LOAD && search->address >= start && search->address < start + p.p_memsz;
    }
    if (!holds) return 0;
    for (int i = 0; i < info->dlpi_phnum && search->id.empty(); ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type == PT_NOTE)
            search->id = buildIdIn(reinterpret_cast<const unsigned char*>(info->dlpi_addr + p.p_vaddr), p.p_memsz);
    }
    // A nonzero result ends dl_iterate_phdr, even when the object has no ID; 0 above moves on to
    // the next object.
    return 1;
}

}  // namespace

const std::string& buildIdentity() {
    static const std::string id = [] {
        Search search;
        search.address = reinterpret_cast<std::uintptr_t>(&inspect);
        dl_iterate_phdr(inspect, &search);
        return search.id;
    }();
    return id;
}

}  // namespace hm
