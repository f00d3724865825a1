// The module images that have passed the runtime's verifier on this device, kept by their SHA-256
// in the writable folder: verifying costs time for every method of a module, and an image that
// passed once passes again, so later starts with the same module skip it.
#pragma once

#include <string>

namespace hm {

class VerifiedModules {
public:
    // The file that holds them, in the writable folder; empty (nothing kept) without one.
    static std::string memoPath();
    static bool known(const std::string& sha256);
    // Keeps the image's hash beside the last few; a failure to write is logged and changes nothing.
    static void remember(const std::string& sha256);

    static constexpr std::size_t kKept = 8;
};

}  // namespace hm
