/*
 * Walks a release folder once and returns its files sorted by path, with sizes and digests; bundle
 * folders are packed in memory on the way. What is wrong with single entries is gathered as text
 * and thrown at the end, so one run names all of it, and a list is returned only when no entry was
 * refused.
 */
#include "tools/server/release_folder.h"

#include <algorithm>
#include <filesystem>

#include "formats/file_list.h"
#include "platform/system/files.h"
#include "platform/system/md5.h"
#include "platform/system/signature.h"
#include "tools/server/bundle_folder.h"

namespace hm {

namespace fs = std::filesystem;

std::string releaseNameProblem(const std::string& path) {
    // In a line written as MD5, path, SHA-256 and size, the name "a|b.png" would be read back as
    // the path "a" with "b.png" for its SHA-256.
    if (path.find('|') != std::string::npos) return "the name holds a \"|\", which splits a list line";
    if (path.find('\n') != std::string::npos || path.find('\r') != std::string::npos)
        return "the name holds a line break, which splits a list";
    std::string why = relativePathProblem(path);
    if (!why.empty()) return "the launcher refuses it: " + why;
    return "";
}

std::vector<ReleaseFile> scanReleaseFolder(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw PublishRefused("the folder " + folder + " does not exist");
    std::vector<ReleaseFile> out;
    std::string refused;
    // An error while walking ends the loop and stays in ec, which is tested below so that a
    // half-read folder does not pass for a whole one.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        std::string rel = p.lexically_relative(folder).generic_string();
        // Must come before the other tests: is_directory and is_regular_file follow links and
        // would take the target for the entry.
        if (it->is_symlink()) {
            refused += "\n  " + rel + ": a link; only plain files are published";
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            // An ordinary folder gives no entry of its own; the walk goes on into it.
            if (!isBundleFolderName(p.filename().string())) continue;
            // Stands before the name test, so the files inside a refused bundle are not visited as
            // single resources either.
            it.disable_recursion_pending();
            if (std::string why = releaseNameProblem(rel); !why.empty()) {
                refused += "\n  " + rel + ": " + why;
                continue;
            }
            try {
                PackedBundle packed = packBundleFolder(p.string(), rel);
                ReleaseFile f;
                f.path = rel;
                f.size = packed.bytes.size();
                f.md5 = md5Hex(packed.bytes);
                f.sha256 = sha256Hex(packed.bytes);
                f.packedEntries = packed.entries;
                // Moved last, because the size and both digests are taken from these bytes. The
                // source stays empty, which marks a packed bundle.
                f.content = std::move(packed.bytes);
                out.push_back(std::move(f));
            } catch (const PublishRefused& e) {
                refused += "\n  " + rel + ": " + e.what();
            }
            continue;
        }
        if (!it->is_regular_file()) {
            refused += "\n  " + rel + ": not a plain file";
            continue;
        }
        if (std::string why = releaseNameProblem(rel); !why.empty()) {
            refused += "\n  " + rel + ": " + why;
            continue;
        }
        ReleaseFile f;
        f.path = rel;
        f.source = p.string();
        f.size = it->file_size();
        if (f.size == 0) {
            refused += "\n  " + rel + ": empty (an empty resource is almost always a failed export)";
            continue;
        }
        const std::string content = files::readText(f.source);
        f.md5 = md5Hex(content);
        f.sha256 = sha256Hex(content);
        out.push_back(std::move(f));
    }
    if (ec) throw PublishRefused("cannot read the folder " + folder + ": " + ec.message());
    if (!refused.empty()) throw PublishRefused("these files of " + folder + " cannot be published:" + refused);
    // The order of a directory walk is unspecified; sorting gives the same folder the same order
    // each time.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.path < b.path; });
    return out;
}

}  // namespace hm
