#include "launcher/update_trust.h"

#include <map>
#include <optional>

#include "formats/pack_list.h"
#include "formats/signed_list.h"
#include "platform/system/log.h"

namespace hm {

#ifndef HM_TRUSTED_PUBLIC_KEY
#define HM_TRUSTED_PUBLIC_KEY ""
#endif
std::string UpdateTrust::TrustedKey = HM_TRUSTED_PUBLIC_KEY;

void UpdateTrust::announce() {
    if (enabled()) return;
    Log::warning("launcher: this build has no trusted update key; lists and files from the update server are stored unverified");
}

std::string UpdateTrust::listProblem(const std::string& listName, std::string_view text, std::string_view signatureText) {
    return listSignatureProblem(TrustedKey, listName, text, signatureText);
}

namespace {
std::optional<std::map<std::string, HashedEntry>>& signedPack() {
    static std::optional<std::map<std::string, HashedEntry>> pack;
    return pack;
}
}  // namespace

std::string UpdateTrust::acceptPackList(std::string_view text, std::string_view signatureText) {
    std::string why = listProblem(kPackListName, text, signatureText);
    if (!why.empty()) return why;
    signedPack() = hashedPackEntries(text);
    return "";
}

bool UpdateTrust::packListAccepted() { return signedPack().has_value(); }

const HashedEntry* UpdateTrust::packEntry(const std::string& path) {
    if (!signedPack()) return nullptr;
    auto it = signedPack()->find(path);
    return it == signedPack()->end() ? nullptr : &it->second;
}

void UpdateTrust::forgetPackList() { signedPack().reset(); }

}  // namespace hm
