// Whether what the update server sends must carry its publisher's signature, and the checks that
// decide it: a list is used only with a valid Ed25519 signature (its ".sig" file beside it) by the
// build's trusted key, and a file only when its size and SHA-256 are the ones its signed list
// gives. The trusted key is a build setting (HM_TRUSTED_PUBLIC_KEY); empty, nothing is verified.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/update_files.h"

namespace hm {

class UpdateTrust {
public:
    // The publisher's Ed25519 public key, 64 hexadecimal digits; empty: no verification.
    static std::string TrustedKey;
    static bool enabled() { return !TrustedKey.empty(); }
    // Logs, once at each start, that this build verifies nothing when it has no key.
    static void announce();

    static std::string signatureName(const std::string& listName) { return listName + ".sig"; }
    // What the publisher signs: the list's name bound to its text, so that a list signed under
    // one name (another version's, or an older pack list's name) cannot stand in for another.
    static std::string signedMessage(const std::string& listName, std::string_view text);
    // "" when `signatureText` (128 hexadecimal digits, a final line break allowed) is a valid
    // signature of the list by the key; otherwise why it is refused.
    static std::string listProblem(const std::string& keyHex, const std::string& listName, std::string_view text,
                                   std::string_view signatureText);
    static std::string listProblem(const std::string& listName, std::string_view text, std::string_view signatureText) {
        return listProblem(TrustedKey, listName, text, signatureText);
    }
    // "" when the bytes are the file the entry describes; otherwise why not.
    static std::string fileProblem(const HashedEntry& entry, std::string_view bytes);
    // The same for a file of `size` bytes whose SHA-256 text form is `sha256`.
    static std::string fileProblem(const HashedEntry& entry, std::uint64_t size, const std::string& sha256);

    // The pack list of this run, once its signature is verified: the pack download and the
    // single-file requests store only files it names, as it describes them.
    static std::string acceptPackList(std::string_view text, std::string_view signatureText);
    static bool packListAccepted();
    static const HashedEntry* packEntry(const std::string& path);  // null: not named
    static void forgetPackList();
    static inline const std::string kPackListName = "DownResPack.txt";
};

}  // namespace hm
