/*
 * Turns a folder into one zip archive held wholly in memory. Packing takes two passes: the first
 * walks the folder, collects the name and bytes of each acceptable file and gathers the refusals,
 * and the second hands the sorted entries to libzip, which writes into a memory source. The bytes
 * are read back only after the archive is closed, because libzip reads and compresses the entries
 * at that point. The failures it detects leave as PublishRefused.
 */
#include "tools/server/bundle_folder.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/system/files.h"
#include "tools/server/release_folder.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

// 2026-01-01 00:00 UTC: every entry carries it, so the bytes depend on the files alone.
constexpr time_t kEntryTime = 1767225600;

// The comparison is strict: a name that is nothing but the tail, such as ".bundle" (7 characters
// against 7), does not match.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct ZipSourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

std::string zipError(zip_error_t* e) { return zip_error_strerror(e); }

// The bytes written into a memory source.
std::string readBack(zip_source_t* src) {
    if (zip_source_open(src) < 0) throw PublishRefused("cannot read the packed bundle back");
    std::string out;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_source_close(src);
    // The loop ends on 0 (end of data) as well as on a negative count (a read error); only here
    // are the two told apart.
    if (n < 0) throw PublishRefused("cannot read the packed bundle back");
    return out;
}

}  // namespace

bool isBundleFolderName(const std::string& name) { return endsWith(name, ".bundle") || endsWith(name, ".manifest"); }

PackedBundle packBundleFolder(const std::string& folder, const std::string& label) {
    std::vector<std::pair<std::string, std::string>> entries;  // name, bytes
    std::string refused;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string rel = it->path().lexically_relative(folder).generic_string();
        // The link test comes first because is_directory and is_regular_file follow links and
        // would take a link to a file for a plain file.
        if (it->is_symlink()) {
            refused += "\n  " + label + "/" + rel + ": a link; a bundle holds plain files only";
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) continue;
        if (!it->is_regular_file()) {
            refused += "\n  " + label + "/" + rel + ": not a plain file";
            continue;
        }
        if (std::string why = releaseNameProblem(rel); !why.empty() || rel.find('\\') != std::string::npos) {
            refused += "\n  " + label + "/" + rel + ": " + (why.empty() ? "a backslash in an entry's name" : why);
            continue;
        }
        entries.emplace_back(rel, files::readText(it->path().string()));
    }
    // A failed step of the walk only ends the loop, so without this test a half-read folder would
    // be packed as if it were whole.
    if (ec) throw PublishRefused("cannot read the bundle folder " + label + ": " + ec.message());
    if (!refused.empty()) throw PublishRefused("these files of the bundle " + label + " cannot be packed:" + refused);
    if (entries.empty()) throw PublishRefused("the bundle folder " + label + " holds no file");
    // A directory walk has no defined order; sorting by name makes the archive independent of it.
    std::sort(entries.begin(), entries.end());

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> src(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!src) throw PublishRefused("cannot pack " + label + ": " + zipError(&error));
    zip_t* z = zip_open_from_source(src.get(), ZIP_TRUNCATE, &error);
    if (!z) throw PublishRefused("cannot pack " + label + ": " + zipError(&error));
    zip_source_keep(src.get());  // the archive's close would free it; its bytes are wanted after
    for (auto& [name, bytes] : entries) {
        zip_source_t* data = zip_source_buffer(z, bytes.data(), bytes.size(), 0);  // read at close
        zip_int64_t index = data ? zip_file_add(z, name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // libzip takes the data source over only when the add succeeds, so after a failure it
            // is still ours to free.
            if (data) zip_source_free(data);
            // The text belongs to the archive and must be copied before zip_discard frees it.
            std::string why = zip_strerror(z);
            zip_discard(z);
            throw PublishRefused("cannot pack " + label + "/" + name + ": " + why);
        }
        auto i = static_cast<zip_uint64_t>(index);
        zip_file_set_mtime(z, i, kEntryTime, 0);
        zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 9);
        // The upper 16 bits carry the Unix mode, here a regular file with rw-r--r--, whatever the
        // permissions on disk are.
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16);
    }
    if (zip_close(z) != 0) {
        std::string why = zip_strerror(z);
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(z);
        throw PublishRefused("cannot pack " + label + ": " + why);
    }
    return {readBack(src.get()), entries.size()};
}

}  // namespace hm
