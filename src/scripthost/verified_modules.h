// The module images that have passed the runtime's verifier on this device, kept by their digest
// in the writable folder: verifying costs time for every method of a module, and an image that
// passed once passes again, so later starts with the same module skip it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hm {

class VerifiedModules {
public:
    // The file that holds them, in the writable folder; empty (nothing kept) without one.
    static std::string memoPath();
    // The image's digest as the memo keeps it, in hex: the runtime's own SHA-1 for an image
    // below kRuntimeDigestBelow (no library to load before the module's first code), the digest
    // library's SHA-256 above it, where that library's speed outweighs loading it. The kind
    // follows from the size alone, so the same image always gives the same digest.
    static std::string digestOf(std::span<const std::uint8_t> image);
    static bool known(const std::string& digest);
    // Keeps the image's digest beside the last few; a failure to write is logged and changes nothing.
    static void remember(const std::string& digest);

    static constexpr std::size_t kKept = 8;
    static constexpr std::size_t kRuntimeDigestBelow = 1u << 20;
};

}  // namespace hm
