// Whether what the update server sends must carry its publisher's signature, and this run's
// signed pack list: a list is used only with a valid signature by the build's trusted key, and a
// file only when its size and SHA-256 are the ones its signed list gives (the checks themselves
// are formats/signed_list.h). The trusted key is a build setting (HM_TRUSTED_PUBLIC_KEY); empty,
// nothing is verified.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/pack_list.h"
#include "formats/tree_index.h"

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

    // The signed index of the update tree (formats/tree_index.h), read first by every check of
    // the tree in a start. Accepted when its signature is the trusted key's, its serial is not
    // lower than the highest one this data folder accepted before (kept in kIndexSerialFile,
    // replaced atomically), and it has not expired by `Clock`; the accepted serial is stored.
    enum class IndexOutcome { Accepted, Refused, Rollback, Expired };
    struct IndexVerdict {
        IndexOutcome outcome = IndexOutcome::Refused;
        std::string why;  // for the log and the waiting indicator, when not accepted
    };
    static IndexVerdict acceptIndex(std::string_view text);
    // "" when this start's accepted index gives the text read at `address` (under the base URL);
    // otherwise why the text may not be used.
    static std::string indexProblem(const std::string& address, std::string_view text);
    static void forgetIndex();
    // Seconds since 1970, UTC: the device's clock, which tests replace.
    static std::function<std::int64_t()> Clock;
    // Where the index is read: beside the URL list, before any resource base is chosen.
    static std::string indexAddress();
};

}  // namespace hm
