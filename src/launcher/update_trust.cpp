#include "launcher/update_trust.h"

#include <map>
#include <optional>

#include "launcher/text_lines.h"
#include "platform/system/log.h"
#include "platform/system/signature.h"

namespace hm {

#ifndef HM_TRUSTED_PUBLIC_KEY
#define HM_TRUSTED_PUBLIC_KEY ""
#endif
std::string UpdateTrust::TrustedKey = HM_TRUSTED_PUBLIC_KEY;

void UpdateTrust::announce() {
    if (enabled()) return;
    Log::info("launcher: this build has no trusted update key; lists and files from the update server are stored unverified");
}

std::string UpdateTrust::signedMessage(const std::string& listName, std::string_view text) {
    std::string m = "hollowmere signed list\n" + listName + "\n";
    m.append(text);
    return m;
}

std::string UpdateTrust::listProblem(const std::string& keyHex, const std::string& listName, std::string_view text,
                                     std::string_view signatureText) {
    if (!signatureText.empty() && signatureText.back() == '\n') signatureText.remove_suffix(1);
    auto signature = fromHex(signatureText, 64);
    if (!signature) return "the signature file does not hold a signature";
    auto key = fromHex(keyHex, 32);
    if (!key) return "the trusted key of this build is not an Ed25519 public key";
    if (!ed25519Verify(*key, signedMessage(listName, text), *signature))
        return "the signature does not match the list (changed, or signed for another list or by another key)";
    return "";
}

std::string UpdateTrust::fileProblem(const HashedEntry& entry, std::string_view bytes) {
    if (bytes.size() != entry.size) return fileProblem(entry, bytes.size(), "");
    return fileProblem(entry, bytes.size(), sha256Hex(bytes));
}

std::string UpdateTrust::fileProblem(const HashedEntry& entry, std::uint64_t size, const std::string& sha256) {
    if (size != entry.size)
        return std::to_string(size) + " bytes arrived where the signed list gives " + std::to_string(entry.size);
    if (sha256 != entry.sha256) return "its SHA-256 is not the one the signed list gives";
    return "";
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
    std::map<std::string, HashedEntry> entries;
    for (auto& line : splitLines(text)) {
        if (line.empty()) continue;
        HashedEntry e = parseHashedListEntry(line);
        if (e.problem.empty()) entries[e.path] = e;
    }
    signedPack() = std::move(entries);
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
