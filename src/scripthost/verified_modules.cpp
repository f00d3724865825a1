/*
 * Keeps the keys of verified module images in a text file, one per line, in the device's
 * persistent folder. A key is the image's digest, followed by "@" and the build identity when
 * there is one. lookUp derives the key and searches the file for it; passing that key to remember
 * lets later lookups find it. Nothing is cached in memory, so each lookup reads the file again.
 * Without a persistent folder, nothing is kept and no key is known.
 */
#include "scripthost/verified_modules.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/system/build_identity.h"
#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/system/signature.h"

// The runtime exports its SHA-1 routine but installs no header that declares it.
extern "C" void mono_sha1_get_digest(const unsigned char* buffer, int buffer_size, unsigned char digest[20]);

namespace hm {

namespace {

bool isHex(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string_view::npos; }

// "<digest>" or "<digest>@<build>"; the digest is a SHA-1 or a SHA-256.
bool isKeyLine(std::string_view line) {
    // With no '@', find returns npos and the whole line is the digest.
    std::string_view digest = line.substr(0, line.find('@'));
    if ((digest.size() != 40 && digest.size() != 64) || !isHex(digest)) return false;
    // For 40 digits and "@ab12", the size is 45 and the part from 41, "ab12", must be hex; a bare
    // trailing '@' fails, as isHex refuses an empty string.
    return digest.size() == line.size() || isHex(line.substr(digest.size() + 1));
}

std::vector<std::string> keptHashes() {
    std::vector<std::string> hashes;
    const std::string path = VerifiedModules::memoPath();
    if (path.empty()) return hashes;
    std::string text;
    try {
        text = files::readText(path);
    } catch (const std::exception&) {
        return hashes;  // none kept yet
    }
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its newline.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // A malformed line is skipped and the rest still count.
        if (isKeyLine(line)) hashes.push_back(line);
        at = end + 1;
    }
    return hashes;
}

}  // namespace

std::string VerifiedModules::memoPath() {
    const std::string& folder = device().persistentFolder;
    return folder.empty() ? "" : folder + "/verified-modules.txt";
}

std::string VerifiedModules::digestOf(std::span<const std::uint8_t> image) {
    // The two digests differ in length, 64 hex digits against 40, so a key of one kind never
    // equals one of the other.
    if (image.size() >= kRuntimeDigestBelow)
        return sha256Hex(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    std::vector<std::uint8_t> digest(20);
    mono_sha1_get_digest(image.data(), static_cast<int>(image.size()), digest.data());
    return toHex(digest);
}

std::string VerifiedModules::keyOf(std::span<const std::uint8_t> image) {
    const std::string& build = buildIdentity();
    // Under another build identity the same image gets a different key, so it has to be remembered
    // anew.
    return build.empty() ? digestOf(image) : digestOf(image) + "@" + build;
}

bool VerifiedModules::namesBuild(const std::string& key) { return key.find('@') != std::string::npos; }

bool VerifiedModules::known(const std::string& key) {
    auto hashes = keptHashes();
    return std::find(hashes.begin(), hashes.end(), key) != hashes.end();
}

VerifiedModules::Memo VerifiedModules::lookUp(std::span<const std::uint8_t> image) {
    Memo memo;
    memo.key = keyOf(image);
    memo.verified = known(memo.key);
    memo.imageChecked = memo.verified && namesBuild(memo.key);
    return memo;
}

void VerifiedModules::remember(const std::string& key) {
    const std::string path = memoPath();
    if (path.empty()) return;
    auto hashes = keptHashes();
    // A key already present moves to the end, which keeps the list free of duplicates and ordered
    // by last use of remember.
    hashes.erase(std::remove(hashes.begin(), hashes.end(), key), hashes.end());
    hashes.push_back(key);
    // Drops from the front, the longest unrefreshed: a new key added to kKept others pushes out
    // one.
    if (hashes.size() > kKept) hashes.erase(hashes.begin(), hashes.end() - kKept);
    std::string text;
    for (auto& h : hashes) text += h + "\n";
    try {
        files::createDirectories(device().persistentFolder);
        files::writeAtomic(path, std::string_view(text));
    } catch (const std::exception& e) {
        // A failed write is only logged; the caller carries on.
        Log::error(std::string("script runtime: cannot keep the verified module's hash: ") + e.what());
    }
}

}  // namespace hm
