// Whether what the update server sends must carry its publisher's signature, and this run's
// signed pack list: a list is used only with a valid signature by the build's trusted key, and a
// file only when its size and SHA-256 are the ones its signed list gives (the checks themselves
// are formats/signed_list.h). The trusted key is a build setting (HM_TRUSTED_PUBLIC_KEY); empty,
// nothing is verified.
#pragma once

#include <string>
#include <string_view>

#include "formats/pack_list.h"

namespace hm {

class UpdateTrust {
public:
    // The publisher's Ed25519 public key, 64 hexadecimal digits; empty: no verification.
    static std::string TrustedKey;
    static bool enabled() { return !TrustedKey.empty(); }
    // Logs, once at each start, that this build verifies nothing when it has no key.
    static void announce();

    // "" when `signatureText` is a valid signature of the list by the trusted key; otherwise why
    // it is refused.
    static std::string listProblem(const std::string& listName, std::string_view text, std::string_view signatureText);

    // The pack list of this run, once its signature is verified: the pack download and the
    // single-file requests store only files it names, as it describes them.
    static std::string acceptPackList(std::string_view text, std::string_view signatureText);
    static bool packListAccepted();
    static const HashedEntry* packEntry(const std::string& path);  // null: not named
    static void forgetPackList();
    static inline const std::string kPackListName{hm::kPackListName};
};

}  // namespace hm
