// The module images that have passed the host's image check and the runtime's verifier on this
// device, kept by their digest and the build of the host in the writable folder: checking costs
// time for every method of a module, and an image that passed once passes again under the same
// build, so later starts with the same module skip both. A later build checks again.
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
    // The memo's entry for an image: its digest and this build's identity ("<digest>@<build>"),
    // or the digest alone for a build that carries no identity.
    static std::string keyOf(std::span<const std::uint8_t> image);
    // Whether an entry also stands for the host's own image check, which only the same build
    // makes the same way.
    static bool namesBuild(const std::string& key);
    static bool known(const std::string& key);

    // What the memo holds for an image about to be loaded: its entry's key, whether it passed the
    // runtime's verifier before, and whether the host's own image check may be skipped too (an
    // entry of this very build).
    struct Memo {
        std::string key;
        bool verified = false;
        bool imageChecked = false;
    };
    static Memo lookUp(std::span<const std::uint8_t> image);
    // Keeps the entry beside the last few; a failure to write is logged and changes nothing.
    static void remember(const std::string& key);

    static constexpr std::size_t kKept = 8;
    static constexpr std::size_t kRuntimeDigestBelow = 1u << 20;
};

}  // namespace hm
