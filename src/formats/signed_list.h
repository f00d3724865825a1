// Signed lists of the update server: a list is used only with a valid Ed25519 signature by the
// trusted key in its ".sig" file beside it, over the list's name bound to its text, and a file
// only when its size and SHA-256 are the ones its signed list gives. The publisher's tools sign
// what the client checks, so both take the signed message from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/file_list.h"

namespace hm {

inline std::string signatureName(const std::string& listName) { return listName + ".sig"; }
// A signature file holds 128 hexadecimal digits: a client stops receiving one beyond this size.
inline constexpr std::size_t kSignatureMaxBytes = 64 * 1024;

// What the publisher signs: the list's name bound to its text, so that a list signed under
// one name (another version's, or an older pack list's name) cannot stand in for another.
std::string signedMessage(const std::string& listName, std::string_view text);

// "" when `signatureText` (128 hexadecimal digits, a final line break allowed) is a valid
// signature of the list by the key (64 hexadecimal digits); otherwise why it is refused.
std::string listSignatureProblem(const std::string& keyHex, const std::string& listName, std::string_view text,
                                 std::string_view signatureText);

// "" when the bytes are the file the entry describes; otherwise why not.
std::string signedFileProblem(const HashedEntry& entry, std::string_view bytes);
// The same for a file of `size` bytes whose SHA-256 text form is `sha256`.
std::string signedFileProblem(const HashedEntry& entry, std::uint64_t size, const std::string& sha256);

}  // namespace hm
