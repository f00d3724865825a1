/*
 * Builds the signed index of a tree, which gives the SHA-256 of each list phones take, and fits it
 * into a sequence of writes. The tree is read through a TreeFileReader, so the same code describes
 * it as it lies or as planned writes will leave it. withTreeIndex compares these two states and,
 * when they differ, puts a passing index before the writes; the final index comes after them in
 * either case.
 */
#include "tools/server/tree_index_writer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "formats/app_identity.h"
#include "formats/pack_list.h"
#include "formats/signed_list.h"
#include "formats/text_lines.h"
#include "formats/version_list.h"
#include "platform/system/files.h"
#include "platform/system/signature.h"
#include "tools/server/release_folder.h"
#include "tools/server/resource_base.h"
#include "tools/server/signing.h"

namespace hm {

std::vector<std::string> indexedAddresses(const TreeFileReader& read) {
    std::vector<std::string> out;
    const std::string urlList = urlListAddress();
    std::optional<std::string> urls = read(urlList);
    if (!urls) return out;
    out.push_back(urlList);
    std::set<std::string> bases;
    // Both platforms are asked whatever is being published, because one index covers the whole
    // tree. The set keeps a shared base from being listed twice.
    for (auto& b : resourceBases(*urls, true, true))
        if (!b.relative.empty() && b.problem.empty()) bases.insert(b.relative);
    for (auto& base : bases) {
        std::optional<std::string> versions = read(base + "VersionManage.txt");
        if (versions) {
            out.push_back(base + "VersionManage.txt");
            // The lists phones take: those of the lines with flag 1, whatever their version.
            for (auto& name : parseVersionList(*versions, -1).txtList)
                if (read(base + "UpdateFile/" + name)) out.push_back(base + "UpdateFile/" + name);
        }
        const std::string packList = base + "UpdateFile/" + std::string(kPackListName);
        if (read(packList)) out.push_back(packList);
    }
    return out;
}

std::map<std::string, std::vector<std::string>> indexedHashes(const TreeFileReader& read) {
    std::map<std::string, std::vector<std::string>> out;
    // One hash for each list; the vector has room for the second that a passing index needs.
    for (auto& address : indexedAddresses(read))
        if (auto text = read(address)) out[address] = {sha256Hex(*text)};
    return out;
}

// The reader copies root but only refers to writes, so the sequence must outlive it.
TreeFileReader afterWrites(const std::string& root, const WriteSequence& writes) {
    return [root, &writes](const std::string& relative) -> std::optional<std::string> {
        const auto& all = writes.writes();
        // Searched from the end, since the last write to an address is what will lie there.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->label != relative) continue;
            // A planned copy is read from its source file; a planned text is at hand already.
            return it->fromFile.empty() ? it->content : files::readText(it->fromFile);
        }
        const std::string path = root + "/" + relative;
        if (!files::isFile(path)) return std::nullopt;
        return files::readText(path);
    };
}

std::uint64_t nextIndexSerial(const std::string& root, std::int64_t now) {
    // The clock gives the serial unless the present index has caught up with it: at 1000, a
    // present serial of 900 gives 1000 and one of 1005 gives 1006. An index that cannot be parsed
    // has no say.
    std::uint64_t serial = now > 0 ? static_cast<std::uint64_t>(now) : 1;
    const std::string path = root + "/" + treeIndexPath(kProductWord);
    if (files::isFile(path)) {
        ParsedTreeIndex present = parseTreeIndex(files::readText(path));
        if (present.problem.empty() && present.index.serial >= serial) serial = present.index.serial + 1;
    }
    return serial;
}

std::string signedTreeIndex(const TreeIndex& index, const SigningKey& key) {
    const std::string body = treeIndexBody(index);
    return treeIndexText(body, key.signList(std::string(kTreeIndexName), body));
}

namespace {
// The longest a passing index may hold, in seconds: one day.
constexpr std::int64_t kPassingIndexLifetime = 24 * 3600;

std::string indexText(const TreeIndex& index, const SigningKey& key) {
    std::string text = signedTreeIndex(index, key);
    // Measured on the finished text, signature included. It runs while planning, so an index that
    // is too large is refused before any write.
    if (text.size() > kTreeIndexMaxBytes)
        throw PublishRefused("the index of the tree would be " + std::to_string(text.size()) + " bytes, more than the " +
                             std::to_string(kTreeIndexMaxBytes) + " a client receives");
    return text;
}
}  // namespace

WriteSequence withTreeIndex(const WriteSequence& writes, const std::string& root, const SigningKey& key,
                            std::int64_t lifetime, std::string& summary) {
    const std::int64_t now = secondsNow();
    const std::string path = treeIndexPath(kProductWord);
    TreeIndex before, after;
    const WriteSequence none;
    before.files = indexedHashes(afterWrites(root, none));
    after.files = indexedHashes(afterWrites(root, writes));
    after.serial = nextIndexSerial(root, now);
    after.expires = now + lifetime;
    WriteSequence out;
    // When no list changes, the passing index is left out and the final one takes the first free
    // serial.
    if (before.files != after.files) {
        // Starts from the new state and adds the old hashes in front: a list going from A to B
        // gets A and B, an unchanged one keeps its single hash, and a dropped one keeps its old
        // hash. Whichever text a phone meets during the writes is therefore named.
        TreeIndex passing = after;
        for (auto& [address, hashes] : before.files)
            for (auto& sha : hashes) {
                auto& both = passing.files[address];
                if (std::find(both.begin(), both.end(), sha) == both.end()) both.insert(both.begin(), sha);
            }
        // A lifetime of one hour stays one hour; one of 30 days is cut to a day.
        passing.expires = now + std::min(lifetime, kPassingIndexLifetime);
        // Both serials come from one look at the disk, so the final index is raised by hand to
        // stand above the passing one.
        ++after.serial;
        summary += "  index     " + path + " (serial " + std::to_string(passing.serial) +
                   ", passing: the old and the new lists)\n";
        out.write(root, path, indexText(passing, key));
    }
    // The planned writes keep their order, between the two indexes.
    for (auto& w : writes.writes()) {
        if (w.fromFile.empty())
            out.write(root, w.label, w.content);
        else
            out.copy(root, w.label, w.fromFile);
    }
    summary += "  index     " + path + " (serial " + std::to_string(after.serial) + ", " +
               std::to_string(after.files.size()) + " lists, expires " + utcText(after.expires) + ")\n";
    // Comes last, because it names only the new texts, which must be in place by then.
    out.write(root, path, indexText(after, key));
    return out;
}

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string utcText(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // A time whose year does not fit the calendar structure is shown as plain seconds.
    if (!gmtime_r(&t, &tm)) return std::to_string(seconds) + " s";
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}

}  // namespace hm
