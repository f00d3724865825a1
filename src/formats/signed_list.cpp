/*
 * Checks a list against its signature, and a file against its entry in such a list. An empty
 * result means that no problem was found.
 */
#include "formats/signed_list.h"

#include "platform/system/signature.h"

namespace hm {

std::string signedMessage(const std::string& listName, std::string_view text) {
    // The list's name is part of the signed bytes, so a signature made for one list does not fit
    // the same text under another name.
    std::string m = "hollowmere signed list\n" + listName + "\n";
    m.append(text);
    return m;
}

std::string listSignatureProblem(const std::string& keyHex, const std::string& listName, std::string_view text,
                                 std::string_view signatureText) {
    // One final line feed is dropped, as text files often end with one; a second would stay and
    // reach fromHex.
    if (!signatureText.empty() && signatureText.back() == '\n') signatureText.remove_suffix(1);
    auto signature = fromHex(signatureText, 64);
    if (!signature) return "the signature file does not hold a signature";
    auto key = fromHex(keyHex, 32);
    if (!key) return "the trusted key of this build is not an Ed25519 public key";
    if (!ed25519Verify(*key, signedMessage(listName, text), *signature))
        return "the signature does not match the list (changed, or signed for another list or by another key)";
    return "";
}

std::string signedFileProblem(const HashedEntry& entry, std::string_view bytes) {
    // When the size differs, the hash is not computed: the overload returns on the size before it
    // looks at the empty hash.
    if (bytes.size() != entry.size) return signedFileProblem(entry, bytes.size(), "");
    return signedFileProblem(entry, bytes.size(), sha256Hex(bytes));
}

std::string signedFileProblem(const HashedEntry& entry, std::uint64_t size, const std::string& sha256) {
    if (size != entry.size)
        return std::to_string(size) + " bytes arrived where the signed list gives " + std::to_string(entry.size);
    if (sha256 != entry.sha256) return "its SHA-256 is not the one the signed list gives";
    return "";
}

}  // namespace hm
