/*
 * Builds the picture of a tree that a release is compared with. readPublishedTree takes the URL
 * list, gets the base of each wanted platform from resourceBases, and for each distinct base reads
 * the version list, the file lists it names and the pack list. readLists folds the published
 * versions into one map from path to MD5, oldest first, so a newer version's entry replaces an
 * older one. The tree is only read here, and a base that phones cannot use ends the read with
 * PublishRefused.
 */
#include "tools/server/published_tree.h"

#include <algorithm>

#include "formats/app_identity.h"
#include "formats/file_list.h"
#include "formats/text_lines.h"
#include "formats/version_text.h"
#include "platform/system/files.h"
#include "platform/system/md5.h"
#include "platform/system/numbers.h"
#include "tools/server/release_folder.h"
#include "tools/server/resource_base.h"

namespace hm {

namespace {

// Small letters only: an MD5 written in capitals counts as free text, and the file itself is
// hashed instead.
bool isMd5Text(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Field 0 of the lines the tools write is the file's MD5; lists written by hand carry anything
// there, and then the file as it lies in the tree stands for what was published.
std::string publishedMd5(const std::string& folder, const std::vector<std::string>& fields, const std::string& path) {
    if (isMd5Text(fields[0])) return fields[0];
    const std::string file = folder + "AssetsBundle/" + path;
    // The empty text keeps the path in the map although its file is gone; no real MD5 equals it,
    // so a comparison finds the file changed.
    return files::isFile(file) ? md5HexOfFile(file) : std::string();
}

// Needs b.versionList to be set. The first pass collects names and numbers from the version lines,
// the second reads the published lists in version order.
void readLists(PublishedBase& b) {
    struct Line {
        std::int64_t number;
        std::string version;
        std::string listName;
    };
    std::vector<Line> published;
    for (auto& line : splitLines(*b.versionList)) {
        if (line.empty()) continue;
        auto fields = splitFields(line);
        if (fields.size() < 2) continue;
        // A line whose flag or version cannot be read is skipped, not refused.
        auto flag = parseInt64(fields[0]);
        auto number = versionNumber(fields[1]);
        if (!flag || !number) continue;
        // Lines of every flag count here, so a version that is not published still holds its
        // number. Of equal numbers the first line stays.
        if (*number > b.latestNumber) {
            b.latestNumber = *number;
            b.latestVersion = fields[1];
        }
        std::string digits;
        // Flag 1 and v1.2.3 give 1123.txt. The dots are lost, so v1.12.3 and v11.2.3 both give
        // 11123.txt: a new version number does not by itself mean a new list name.
        for (char c : fields[1])
            if (c != 'v' && c != '.') digits.push_back(c);
        std::string name = fields[0] + digits + ".txt";
        b.listNames.insert(name);
        if (files::isFile(b.folder + "UpdateFile/" + name)) b.lists[name] = files::readText(b.folder + "UpdateFile/" + name);
        if (*flag == 1) published.push_back({*number, fields[1], name});
    }
    // The version lines may stand in any order, but the loop below lets later entries overwrite
    // earlier ones, so it must run from old to new. Equal numbers keep their order in the list.
    std::stable_sort(published.begin(), published.end(), [](auto& x, auto& y) { return x.number < y.number; });
    for (auto& v : published) {
        const std::string listFile = b.folder + "UpdateFile/" + v.listName;
        // Without this list its files would look as if they had never been published, so the read
        // stops instead of going on with a gap.
        if (!files::isFile(listFile))
            throw PublishRefused("the list of the published " + v.version + " (" + b.relative + "UpdateFile/" + v.listName +
                                 ") is missing: run check and mend the tree before publishing");
        for (auto& line : splitLines(files::readText(listFile))) {
            ListEntry e = parseListEntry(line);
            if (line.empty() || !e.problem.empty()) continue;
            b.files[e.path] = publishedMd5(b.folder, splitFields(line), e.path);
        }
    }
}

}  // namespace

std::string newTreeUrlList() { return std::to_string(kAppKey) + "|/res/|/res/"; }

std::string listLine(const std::string& md5, const std::string& path, const std::string& sha256, std::uint64_t size) {
    return md5 + "|" + path + "|" + sha256 + "|" + std::to_string(size);
}

PublishedTree readPublishedTree(const std::string& root, bool android, bool ios) {
    PublishedTree tree;
    tree.root = root;
    const std::string urlFile = root + "/" + urlListAddress();
    std::string urlList;
    if (files::isFile(urlFile)) {
        urlList = files::readText(urlFile);
    } else {
        // The default text stands in for the missing file, so a new tree takes the same path
        // through the code below; nothing is written yet.
        tree.isNew = true;
        urlList = newTreeUrlList();
    }
    for (auto& base : resourceBases(urlList, android, ios)) {
        if (!base.problem.empty())
            throw PublishRefused(urlListAddress() + ":" + std::to_string(base.line) + ": " + base.problem);
        // Platforms that share a base give one entry with platforms "android, ios", so its lists
        // are read once and callers meet the folder once.
        auto same = std::find_if(tree.bases.begin(), tree.bases.end(), [&](auto& b) { return b.relative == base.relative; });
        if (same != tree.bases.end()) {
            same->platforms += ", " + base.platform;
            continue;
        }
        PublishedBase b;
        b.relative = base.relative;
        b.folder = root + "/" + base.relative;
        b.platforms = base.platform;
        if (files::isFile(b.folder + "VersionManage.txt")) {
            b.versionList = files::readText(b.folder + "VersionManage.txt");
            readLists(b);
        }
        if (files::isFile(b.folder + "UpdateFile/DownResPack.txt")) b.packList = files::readText(b.folder + "UpdateFile/DownResPack.txt");
        if (b.packList)
            for (auto& line : splitLines(*b.packList)) {
                // The pack is one list without versions: when a path stands in it twice, the later
                // line counts.
                ListEntry e = parseListEntry(line);
                if (!line.empty() && e.problem.empty()) b.pack[e.path] = publishedMd5(b.folder, splitFields(line), e.path);
            }
        b.hasBuildMark = files::isFile(b.folder + "Md5.txt");
        b.hasNotice = files::isFile(b.folder + "OpenServiceNotice.txt");
        tree.bases.push_back(std::move(b));
    }
    return tree;
}

}  // namespace hm
