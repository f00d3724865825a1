// The signed index of the update tree ("<product>/TreeIndex.txt", beside the URL list, so a
// client reads it before anything else): a serial number that only grows, an expiry time, and the
// SHA-256 of every list a phone reads (the URL list, each resource base's version list, every
// version's file list and the pack list), by address relative to the server's base URL. Signed by
// the publisher's key as one text, the signature on its last line, so one rename replaces it whole.
//   hollowmere tree index
//   serial|1767100000
//   expires|1769692000                (seconds since 1970, UTC)
//   file|Hollowmere/UrlManage.txt|<64 hexadecimal digits>   (a second line for an address: either text)
//   signature|<128 hexadecimal digits>
// Lines of another kind inside the signed part are passed over, so a later publisher may add some.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

inline constexpr std::string_view kTreeIndexName = "TreeIndex.txt";
// Larger than the index of many thousands of lists; a client stops receiving beyond it.
inline constexpr std::size_t kTreeIndexMaxBytes = std::size_t{1} << 20;

// The index's address relative to the base URL.
std::string treeIndexPath(std::string_view productWord);

struct TreeIndex {
    std::uint64_t serial = 0;
    std::int64_t expires = 0;                    // seconds since 1970, UTC
    // Relative address -> the SHA-256 text forms it may have: one, or while a publish replaces
    // a list, the old one and the new one, so a phone reading the tree meanwhile sees either.
    std::map<std::string, std::vector<std::string>> files;
};

struct ParsedTreeIndex {
    TreeIndex index;
    std::string body;       // the signed part: every line before the signature line, with its line break
    std::string signature;  // the signature line's value
    std::string problem;    // why the text is no index, or ""
};

ParsedTreeIndex parseTreeIndex(std::string_view text);

// The signed part of an index as the publisher writes it, and the whole file with its signature.
std::string treeIndexBody(const TreeIndex& index);
std::string treeIndexText(const std::string& body, const std::string& signatureHex);

// "" when `text` is an index signed by the key (64 hexadecimal digits), then `out` holds it;
// otherwise why it is refused.
std::string verifyTreeIndex(const std::string& keyHex, std::string_view text, TreeIndex& out);

// What a verified index means for a client that has accepted `highestSerial` before, at `now`.
enum class IndexFreshness { Current, Rollback, Expired };
IndexFreshness indexFreshness(const TreeIndex& index, std::uint64_t highestSerial, std::int64_t now);

// "" when the index names `relative` with the SHA-256 of `text` (one of its hashes); otherwise why the text is not
// the one the index describes.
std::string indexedTextProblem(const TreeIndex& index, const std::string& relative, std::string_view text);

}  // namespace hm
