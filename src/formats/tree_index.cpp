/*
 * Reads, writes and checks the signed index text. For a received text, verifyTreeIndex calls
 * parseTreeIndex, which splits off the signature line and reads the body through readLine; the
 * signature is then checked over exactly those body bytes, and only after that does the caller get
 * the index. treeIndexBody and treeIndexText go the other way, with the signing between them.
 * indexFreshness and indexedTextProblem check no signature, so they need an index that
 * verifyTreeIndex has accepted.
 */
#include "formats/tree_index.h"

#include <algorithm>
#include <charconv>

#include "formats/signed_list.h"
#include "platform/system/signature.h"

namespace hm {

namespace {

constexpr std::string_view kHeader = "hollowmere tree index";

// Hashes are compared as text later, so only one spelling, the lowercase one, is let in.
bool isLowerHex(std::string_view s, std::size_t digits) {
    if (s.size() != digits) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The whole text must be the number: from_chars would read 12 from "12x", so the end is compared
// too. A value too large for Int comes back as an error. On failure `out` may already be changed,
// which is harmless here because the caller then drops the whole index.
template <class Int>
bool readNumber(std::string_view s, Int& out) {
    if (s.empty() || s.size() > 20 || s[0] == '+' || s[0] == '-') return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// One line of the signed part; "" when it is read, otherwise why not.
std::string readLine(std::string_view line, TreeIndex& index, bool& haveSerial, bool& haveExpiry) {
    // Without a bar the kind is the whole line and the rest is empty, so a bare "serial" is
    // refused as a number.
    const auto bar = line.find('|');
    const std::string_view kind = line.substr(0, bar);
    const std::string_view rest = bar == std::string_view::npos ? std::string_view() : line.substr(bar + 1);
    if (kind == "serial") {
        if (haveSerial) return "two serial lines";
        if (!readNumber(rest, index.serial)) return "the serial is not a whole number";
        haveSerial = true;
    } else if (kind == "expires") {
        if (haveExpiry) return "two expiry lines";
        if (!readNumber(rest, index.expires)) return "the expiry is not a whole number of seconds";
        haveExpiry = true;
    } else if (kind == "file") {
        // The last bar divides path from hash, so a path may itself contain bars. A bar at
        // position 0 means an empty path.
        const auto sep = rest.rfind('|');
        if (bar == std::string_view::npos || sep == std::string_view::npos || sep == 0) return "a file line without path and hash";
        std::string path(rest.substr(0, sep));
        if (!isLowerHex(rest.substr(sep + 1), 64)) return "the SHA-256 of " + path + " is not 64 lowercase hexadecimal digits";
        auto& hashes = index.files[path];
        const std::string sha(rest.substr(sep + 1));
        // A second line for a path is welcome with another hash; only the same pair twice is
        // refused.
        if (std::find(hashes.begin(), hashes.end(), sha) != hashes.end()) return "a repeated line for " + path;
        hashes.push_back(sha);
    }
    // Unknown kinds end here unread, and so does an empty line, whose kind is "".
    return "";
}

}  // namespace

std::string treeIndexPath(std::string_view productWord) { return std::string(productWord) + "/" + std::string(kTreeIndexName); }

ParsedTreeIndex parseTreeIndex(std::string_view text) {
    ParsedTreeIndex out;
    // Starts the result afresh, so a refused text hands back its problem and nothing half read.
    auto refuse = [&](std::string why) {
        out = ParsedTreeIndex{};
        out.problem = std::move(why);
        return out;
    };
    if (text.size() > kTreeIndexMaxBytes) return refuse("it is larger than " + std::to_string(kTreeIndexMaxBytes) + " bytes");
    std::string_view signedPart = text;
    // Only one final line break is dropped: after two, the last line is empty and is refused as no
    // signature.
    if (!signedPart.empty() && signedPart.back() == '\n') signedPart.remove_suffix(1);
    const auto lastBreak = signedPart.rfind('\n');
    if (lastBreak == std::string_view::npos) return refuse("it is not a tree index (no signature line)");
    const std::string_view last = signedPart.substr(lastBreak + 1);
    constexpr std::string_view kSignature = "signature|";
    if (last.substr(0, kSignature.size()) != kSignature) return refuse("its last line is not its signature");
    out.signature = std::string(last.substr(kSignature.size()));
    // The break before the signature line stays in the body, because treeIndexBody writes it and
    // the signature covers it.
    out.body = std::string(text.substr(0, lastBreak + 1));
    // This view points into out.body, which refuse clears, so every refusal in the loop must
    // return at once.
    std::string_view body = out.body;
    bool haveSerial = false, haveExpiry = false, first = true;
    while (!body.empty()) {
        const auto nl = body.find('\n');
        const std::string_view line = body.substr(0, nl);
        // The body ends with a line break, so `nl` is always found and the loop ends exactly at an
        // empty view.
        body.remove_prefix(nl + 1);
        if (first) {
            if (line != kHeader) return refuse("it is not a tree index (its first line is not \"hollowmere tree index\")");
            first = false;
            continue;
        }
        if (std::string why = readLine(line, out.index, haveSerial, haveExpiry); !why.empty()) return refuse(why);
    }
    if (!haveSerial) return refuse("it has no serial line");
    if (!haveExpiry) return refuse("it has no expiry line");
    return out;
}

std::string treeIndexBody(const TreeIndex& index) {
    std::string out(kHeader);
    out += "\nserial|";
    out += std::to_string(index.serial);
    out += "\nexpires|";
    out += std::to_string(index.expires);
    out += "\n";
    // The map runs in path order, so equal indexes give the same bytes to sign.
    for (auto& [path, hashes] : index.files)
        for (auto& sha : hashes) out += "file|" + path + "|" + sha + "\n";
    return out;
}

// The body must end with its line break, as treeIndexBody leaves it; otherwise the signature would
// join the last line.
std::string treeIndexText(const std::string& body, const std::string& signatureHex) {
    return body + "signature|" + signatureHex + "\n";
}

// `out` is written only on success, so a refused text leaves the caller's earlier index as it was.
std::string verifyTreeIndex(const std::string& keyHex, std::string_view text, TreeIndex& out) {
    ParsedTreeIndex parsed = parseTreeIndex(text);
    if (!parsed.problem.empty()) return parsed.problem;
    const std::string name(kTreeIndexName);
    // The index is signed as a list named TreeIndex.txt: no list's signature can stand for it.
    if (std::string why = listSignatureProblem(keyHex, name, parsed.body, parsed.signature); !why.empty()) {
        // This depends on the words "does not match" in the text of listSignatureProblem; a change
        // of wording there would let that text through unchanged.
        if (why.find("does not match") != std::string::npos)
            return "its signature does not match (changed, or signed by another key)";
        return why;
    }
    out = std::move(parsed.index);
    return "";
}

// Rollback is tested first, so an old index that has also expired counts as Rollback. An equal
// serial is accepted, and the expiry second itself is too late: with expires 1000, 999 is Current
// and 1000 is Expired.
IndexFreshness indexFreshness(const TreeIndex& index, std::uint64_t highestSerial, std::int64_t now) {
    if (index.serial < highestSerial) return IndexFreshness::Rollback;
    if (now >= index.expires) return IndexFreshness::Expired;
    return IndexFreshness::Current;
}

// The address must be spelled exactly as in the index. With two hashes listed, a text matching
// either one passes.
std::string indexedTextProblem(const TreeIndex& index, const std::string& relative, std::string_view text) {
    auto it = index.files.find(relative);
    if (it == index.files.end()) return "the signed index of the update tree does not name " + relative;
    if (std::find(it->second.begin(), it->second.end(), sha256Hex(text)) == it->second.end()) return "it is not the " + relative + " that the signed index of the update tree gives";
    return "";
}

}  // namespace hm
