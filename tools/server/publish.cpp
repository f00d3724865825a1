/*
 * Plans what a release adds to a published tree: planPublish brings out a new version, planPack
 * replaces the resource pack list. Both scan the release folder, read the tree, compare MD5s for
 * each base folder and collect file writes, list writes and a readable summary in a PublishPlan.
 * The order of the writes matters: content goes before the lists that name it, and lists go before
 * the version lines that name them. Conflicts throw PublishRefused, so the caller gets a complete
 * plan or none.
 */
#include "tools/server/publish.h"

#include <charconv>
#include <cmath>

#include "formats/file_list.h"
#include "formats/signed_list.h"
#include "formats/text_lines.h"
#include "formats/version_text.h"
#include "platform/system/files.h"
#include "platform/system/md5.h"
#include "platform/system/signature.h"
#include "tools/server/published_tree.h"
#include "tools/server/release_folder.h"
#include "tools/server/resource_base.h"
#include "tools/server/signing.h"

namespace hm {

namespace {

std::string bytesText(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Files of the release that differ from what the base holds (`published`), with the plan's lines.
std::vector<const ReleaseFile*> changedFiles(const std::vector<ReleaseFile>& release,
                                             const std::map<std::string, std::string>& published, std::string& summary) {
    // The result points into the release vector, so that vector must outlive it and must not grow
    // or be reordered meanwhile. Both planners keep it as a local for the whole call.
    std::vector<const ReleaseFile*> out;
    int unchanged = 0;
    for (auto& f : release) {
        auto it = published.find(f.path);
        if (it != published.end() && it->second == f.md5) {
            ++unchanged;
            continue;
        }
        summary += std::string(it == published.end() ? "  new       " : "  changed   ") + f.path + "  " + bytesText(f.size) +
                   (f.packedEntries ? " (a resource bundle packed from the folder's " + std::to_string(f.packedEntries) +
                                          (f.packedEntries == 1 ? " file)" : " files)")
                                    : std::string()) +
                   "\n";
        out.push_back(&f);
    }
    if (unchanged) summary += "  unchanged " + std::to_string(unchanged) + (unchanged == 1 ? " file\n" : " files\n");
    return out;
}

// A release file into the tree: copied, or a packed bundle written.
void placeFile(WriteSequence& writes, const std::string& tree, const std::string& relative, const ReleaseFile& f) {
    // An empty source marks content that exists only in memory, such as a bundle packed during the
    // scan.
    if (f.source.empty())
        writes.write(tree, relative, f.content);
    else
        writes.copy(tree, relative, f.source);
}

// Lines follow the order of the given files and each ends in a newline. No files give an empty
// text, which is what a version without changes publishes as its list.
std::string listText(const std::vector<const ReleaseFile*>& files) {
    std::string text;
    for (auto* f : files) text += listLine(f->md5, f->path, f->sha256, f->size) + "\n";
    return text;
}

// Writes a list and, with a key, its signature beside it (the list first: nothing names a new
// list before the version line does).
void writeList(WriteSequence& writes, const std::string& tree, const std::string& base, const std::string& name,
               const std::string& text, const std::optional<SigningKey>& key) {
    // The base is joined without a separator, so it has to be empty or end in a slash. The
    // signature covers the list's name as well as its text: renaming a list or altering a byte of
    // it calls for a new signature.
    writes.write(tree, base + "UpdateFile/" + name, text);
    if (key) writes.write(tree, base + "UpdateFile/" + signatureName(name), key->signList(name, text));
}

// An existing list brought up to date: lines naming a file this release changes give the new
// file's hash and size (the server holds one file per path, so an older version fetches the newer
// file), lines without hashes get those of the file the tree serves, and with a key the list is signed when
// its signature is missing or not by this key.
void refreshList(WriteSequence& writes, const PublishedBase& b, const std::string& tree, const std::string& name,
                 const std::string& text, const std::map<std::string, const ReleaseFile*>& changed,
                 const std::optional<SigningKey>& key, std::string& summary) {
    std::string out;
    bool touched = false;
    auto lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        ListEntry e = parseListEntry(line);
        if (!line.empty() && e.problem.empty()) {
            // Field 0 keeps the MD5 this version published: it is what later publishes compare
            // with, so a publish stopped half-way and run again plans the same release.
            const std::string field0 = splitFields(line)[0];
            // The changed files are looked up first because the tree still holds the old content
            // at such a path while the plan is made. Hashing the served file here would record a
            // hash that the planned copy makes stale.
            if (auto c = changed.find(e.path); c != changed.end()) {
                line = listLine(field0, c->second->path, c->second->sha256, c->second->size);
            } else if (!parseHashedListEntry(line).problem.empty()) {
                const std::string served = b.folder + "AssetsBundle/" + e.path;
                // A listed file that the tree does not hold leaves its line as it was, without
                // hashes.
                if (files::isFile(served)) {
                    std::string content = files::readText(served);
                    line = listLine(field0, e.path, sha256Hex(content), content.size());
                }
            }
        }
        // Comparing the resulting text, rather than noting that a branch ran, keeps a list that is
        // already up to date from being written again.
        touched = touched || line != lines[i];
        out += line;
        if (i + 1 < lines.size()) out += "\n";
    }
    bool resign = false;
    if (key) {
        const std::string sigFile = b.folder + "UpdateFile/" + signatureName(name);
        // The order of the tests matters: a touched list needs a new signature whatever the old
        // one says, and the signature file is read only once it is known to exist. An empty
        // problem text means the signature fits this key, name and text.
        resign = touched || !files::isFile(sigFile) ||
                 !listSignatureProblem(key->publicHex(), name, out, files::readText(sigFile)).empty();
    }
    if (touched) summary += "  refreshed UpdateFile/" + name + "\n";
    if (touched)
        writeList(writes, tree, b.relative, name, out, key);
    else if (resign) {
        summary += "  signed    UpdateFile/" + name + "\n";
        // The list itself is unchanged here, so its signature alone is written.
        writes.write(tree, b.relative + "UpdateFile/" + signatureName(name), key->signList(name, out));
    }
}

std::optional<SigningKey> loadKey(const std::optional<std::string>& file) {
    if (!file) return std::nullopt;
    return SigningKey::load(*file);
}

// "v<major>.<minor>.<patch>", each part one digit or more.
bool isVersionForm(std::string_view text) {
    if (!text.starts_with('v')) return false;
    int parts = 0;
    std::size_t digits = 0;
    for (char c : text.substr(1)) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && digits > 0 && parts < 2) {
            ++parts;
            digits = 0;
        } else {
            return false;
        }
    }
    return parts == 2 && digits > 0;
}

}  // namespace

// Rounds up to hundredths of a megabyte, so a download that is not empty does not show as 0: 1
// byte gives ceil(0.000095) = 1 hundredth and the text 0.01, while 1572864 bytes give 150
// hundredths and 1.5. to_chars writes the shortest form and ignores the locale, so the decimal
// sign stays a point.
std::string megabytesText(std::uint64_t bytes) {
    if (bytes == 0) return "0";
    double hundredths = std::ceil(static_cast<double>(bytes) * 100.0 / (1024.0 * 1024.0));
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, hundredths / 100.0);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

PublishPlan planPublish(const PublishOptions& o) {
    if (!isVersionForm(o.version))
        throw PublishRefused("the version \"" + o.version + "\" is not of the form v<major>.<minor>.<patch>");
    // The form check does not limit the length of the parts, so a well-formed version can still
    // have no usable number.
    auto number = versionNumber(o.version);
    if (!number) throw PublishRefused("the version \"" + o.version + "\" has too many digits for phones to compare");
    std::vector<ReleaseFile> release = scanReleaseFolder(o.from);
    // A version that lists nothing would only make every phone check again for nothing.
    if (release.empty()) throw PublishRefused("the folder " + o.from + " holds no files: a version brings at least one");
    PublishedTree tree = readPublishedTree(o.tree, o.android, o.ios);
    std::optional<std::string> mark;
    if (o.buildMarkFile) mark = files::readText(*o.buildMarkFile);
    const std::optional<SigningKey> key = loadKey(o.keyFile);

    PublishPlan plan;
    // Kept apart until every base has its files and lists in the plan. With two bases the order is
    // files and lists of the first, files and lists of the second, then both version lists, so a
    // run stopped early does not announce a version whose content is still missing.
    WriteSequence lastWrites;  // the version lists and what follows them
    const std::string listName = "1" + versionDigits(o.version) + ".txt";
    for (auto& b : tree.bases) {
        // An equal number is refused too, so a version already announced in a base cannot be
        // published there again. A refusal at a later base also discards what was gathered for the
        // earlier ones.
        if (b.latestNumber >= *number)
            throw PublishRefused(o.version + " (number " + std::to_string(*number) + ") is not newer than " + b.latestVersion +
                                 " (number " + std::to_string(b.latestNumber) + ") in " + b.relative +
                                 "VersionManage.txt: phones compare the version's digits as one number");
        if (b.listNames.count(listName))
            throw PublishRefused("the list name " + listName + " is already used by a line of " + b.relative + "VersionManage.txt");
        if (!b.hasBuildMark && !mark)
            throw PublishRefused(b.relative + "Md5.txt is missing: give the client build's mark with --build-mark");
        plan.summary += "publish " + o.version + " to " + b.relative + " (" + b.platforms + ")\n";
        auto changed = changedFiles(release, b.files, plan.summary);
        std::uint64_t bytes = 0;
        for (auto* f : changed) {
            // The same path with the same MD5 is allowed, since both lists then describe one
            // content.
            if (auto p = b.pack.find(f->path); p != b.pack.end() && p->second != f->md5)
                throw PublishRefused(f->path + " is named by the pack list " + b.relative +
                                     "UpdateFile/DownResPack.txt with other content: one path holds one file on the server");
            // The total covers the changed files alone; unchanged ones add nothing to the size in
            // the version line.
            bytes += f->size;
            placeFile(plan.writes, o.tree, b.relative + "AssetsBundle/" + f->path, *f);
        }
        for (auto& [path, md5] : b.files)
            if (!std::any_of(release.begin(), release.end(), [&](auto& f) { return f.path == path; }))
                plan.summary += "  kept      " + path + " (not in the folder; phones keep their copy)\n";
        std::map<std::string, const ReleaseFile*> byPath;
        for (auto* f : changed) byPath[f->path] = f;
        // These are the lists the tree held before this publish. The new version's own list is
        // written separately below and needs no refresh.
        for (auto& [name, text] : b.lists) refreshList(plan.writes, b, o.tree, name, text, byPath, key, plan.summary);
        if (changed.empty()) plan.summary += "  no file changed: the version only advances the number\n";
        // For v1.2.3 with a single changed file of 1 byte the line reads 1|v1.2.3|0.01; with no
        // changed file it ends in 0.
        const std::string size = megabytesText(bytes);
        const std::string line = "1|" + o.version + "|" + size;
        writeList(plan.writes, o.tree, b.relative, listName, listText(changed), key);
        plan.summary += "  list      UpdateFile/" + listName + " (" + std::to_string(changed.size()) + " files, " +
                        bytesText(bytes) + ")\n  version   " + line + "\n";
        if (key && b.packList) {
            // publish signs the version lists only: a pack list signed by another key stays so.
            const std::string sigFile = b.folder + "UpdateFile/" + signatureName("DownResPack.txt");
            if (!files::isFile(sigFile) ||
                !listSignatureProblem(key->publicHex(), "DownResPack.txt", *b.packList, files::readText(sigFile)).empty())
                plan.warnings.push_back(b.relative + "UpdateFile/DownResPack.txt is not signed by this key: phones "
                                        "that trust it refuse the resource pack until `hollowmere-server pack` is run "
                                        "with it");
        }
        // An existing notice is left as it is; the default is written just where none is present.
        if (!b.hasNotice) plan.writes.write(o.tree, b.relative + "OpenServiceNotice.txt", "false");
        std::string versions = b.versionList.value_or("");
        // The new line is added without a newline of its own, so the next publish has to supply
        // one before appending. Without this step two versions would run together on one line. A
        // base with no version list starts with the new line alone.
        if (!versions.empty() && versions.back() != '\n') versions += "\n";
        lastWrites.write(o.tree, b.relative + "VersionManage.txt", versions + line);
        // A given mark replaces the one a base already has, and it goes to every base in the tree.
        if (mark) lastWrites.write(o.tree, b.relative + "Md5.txt", *mark);
    }
    for (auto& w : lastWrites.writes()) {
        if (w.fromFile.empty())
            plan.writes.write(o.tree, w.label, w.content);
        else
            plan.writes.copy(o.tree, w.label, w.fromFile);
    }
    if (tree.isNew) plan.writes.write(o.tree, urlListAddress(), newTreeUrlList());
    // The index step receives the whole sequence and its result replaces the plan's writes, so any
    // write added to this function belongs before this call.
    if (key) plan.writes = withTreeIndex(plan.writes, o.tree, *key, o.indexLifetime, plan.summary);
    return plan;
}

PublishPlan planPack(const PackOptions& o) {
    std::vector<ReleaseFile> release = scanReleaseFolder(o.from);
    // A version that lists nothing would only make every phone check again for nothing.
    if (release.empty()) throw PublishRefused("the folder " + o.from + " holds no files: a version brings at least one");
    PublishedTree tree = readPublishedTree(o.tree, o.android, o.ios);
    const std::optional<SigningKey> key = loadKey(o.keyFile);
    // A pack changes neither the version lists nor the URL list, so it needs a tree that a publish
    // has already set up.
    if (tree.isNew) throw PublishRefused("the tree has no " + urlListAddress() + ": publish a version first");
    PublishPlan plan;
    for (auto& b : tree.bases) {
        plan.summary += "pack " + std::to_string(release.size()) + " files to " + b.relative + " (" + b.platforms + ")\n";
        // The pack's files lie beside the versions' files, so one path must not hold two contents.
        for (auto& f : release)
            if (auto v = b.files.find(f.path); v != b.files.end() && v->second != f.md5)
                throw PublishRefused(f.path + " is named by a published version with other content: one path holds one file on the server");
        // The comparison is with the old pack list, not with the versions' files. A file that a
        // version already serves with equal content but that is new to the pack is therefore
        // placed again and reported as new.
        auto changed = changedFiles(release, b.pack, plan.summary);
        for (auto* f : changed) placeFile(plan.writes, o.tree, b.relative + "AssetsBundle/" + f->path, *f);
        // The pack list is rewritten whole and has to name unchanged files too. If 2 of 10 files
        // differ, 2 are placed and 10 are listed; listing the changed ones alone would drop the
        // other 8 from the pack.
        std::vector<const ReleaseFile*> all;
        for (auto& f : release) all.push_back(&f);
        for (auto& [path, md5] : b.pack)
            if (!std::any_of(release.begin(), release.end(), [&](auto& f) { return f.path == path; }))
                plan.summary += "  dropped   " + path + " (no longer in the pack list; the file stays on the server)\n";
        writeList(plan.writes, o.tree, b.relative, "DownResPack.txt", listText(all), key);
        plan.summary += "  list      UpdateFile/DownResPack.txt\n";
    }
    if (key) plan.writes = withTreeIndex(plan.writes, o.tree, *key, o.indexLifetime, plan.summary);
    return plan;
}

}  // namespace hm
