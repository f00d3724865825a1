/*
 * Unpacks zip files into memory and hands out their entries as templates, pictures, sounds and
 * texts. Both loaders end in ResourceBundle::read, which refuses a name in use, unpacks everything
 * through readZip and only then enters the bundle in a process-wide registry. The typed loaders
 * look an entry up with find and return values of their own, not references into the bundle. The
 * registry shares ownership, so a bundle stays alive until it is unloaded; whoever still holds it
 * then has an empty one.
 */
#include "platform/resources/resource_bundle.h"

#include <zip.h>

#include <algorithm>
#include <cctype>

#include "platform/resources/template_fields.h"
#include "platform/resources/ui_template.h"
#include "platform/resources/sound_decoder.h"
#include "platform/resources/zip_library.h"
#include "platform/system/files.h"

namespace hm {

namespace {

// Created at first use, so it does not depend on the order in which static objects of other files
// are initialized.
std::map<std::string, std::shared_ptr<ResourceBundle>>& registry() {
    static std::map<std::string, std::shared_ptr<ResourceBundle>> all;
    return all;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes from 0x80 up have where char is signed.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only the last dot counts: "UI/Shop.Main.json" gives "Shop.Main". A file named ".json" keeps its
// whole name rather than getting an empty stem.
std::string stemOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// The result includes the dot and is in lower case: "UI/Pic.PNG" gives ".png". A dot before the
// last slash belongs to a folder, so "v1.2/readme" has no extension.
std::string extensionOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot));
}

std::string fileNameOf(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every entry of a zip in memory, within the limits. False with the reason in `error`.
struct ReadEntry {
    std::string path, bytes;
};
// The messages are written to follow a subject: read() turns them into "the resource bundle X
// holds more than 4096 entries". On failure `out` may already hold the entries read so far, which
// both callers drop.
bool readZip(const std::string& bytes, std::vector<ReadEntry>& out, std::string& error) {
    if (std::string why; !zipLibrary().load(why)) {
        error = "cannot read it: " + why;
        return false;
    }
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it, so `bytes` must
    // outlive z.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (!src) {
        error = std::string("cannot read it: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!z) {
        error = std::string("is not a readable zip file: ") + zip_error_strerror(&ze);
        // A successful open takes over the source; after a failed one it is still ours to free.
        zip_source_free(src);
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    bool ok = true;
    zip_int64_t n = zip_get_num_entries(z, 0);
    // Folder entries count towards this limit although the loop skips them.
    if (n < 0 || static_cast<std::size_t>(n) > ResourceBundle::kMaxEntries) {
        error = "holds more than " + std::to_string(ResourceBundle::kMaxEntries) + " entries";
        ok = false;
    }
    std::size_t total = 0;
    for (zip_int64_t i = 0; ok && i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            error = "has an entry that cannot be read";
            ok = false;
            break;
        }
        std::string path = st.name;
        if (path.empty() || path.back() == '/') continue;  // a folder
        // The first test keeps the sum in the second from overflowing. Four entries of exactly 64
        // MiB fill the total of 256 MiB and pass; one more byte is refused.
        if (st.size > ResourceBundle::kMaxEntryBytes || total + st.size > ResourceBundle::kMaxTotalBytes) {
            error = "has an entry \"" + path + "\" beyond the size limits";
            ok = false;
            break;
        }
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            error = "cannot open its entry \"" + path + "\": " + zip_strerror(z);
            ok = false;
            break;
        }
        // Read as the data comes, not by the size the entry claims: a small damaged file may
        // claim any size.
        ReadEntry e{path, {}};
        char chunk[16384];
        zip_int64_t r = 0;
        while ((r = zip_fread(f, chunk, sizeof chunk)) > 0) {
            // Stops before appending, so an entry never takes more memory than the size that was
            // checked against the limits. r stays positive, which the test after the loop relies
            // on.
            if (e.bytes.size() + static_cast<std::size_t>(r) > st.size) break;
            e.bytes.append(chunk, static_cast<std::size_t>(r));
        }
        // Three kinds of damage: r < 0 is a read error, r > 0 means more data than claimed, and a
        // size mismatch means less. An entry that claims 100 bytes but delivers 150 leaves the
        // loop with r = 150.
        if (r < 0 || r > 0 || e.bytes.size() != st.size) {
            error = "has a damaged entry \"" + path + "\": " + zip_file_strerror(f);
            // No break here, since the entry must still be closed; the loop condition ends the
            // loop.
            ok = false;
        }
        zip_fclose(f);
        total += static_cast<std::size_t>(st.size);
        if (ok) out.push_back(std::move(e));
    }
    zip_discard(z);  // frees the source too
    return ok;
}

}  // namespace

// Looks only at the first 24 bytes: the signature (8), the chunk length (4), "IHDR" (4), then
// width and height (4 each). A picture damaged further on still gets a size. Sizes above
// 0x7fffffff are refused because they would not fit an int.
std::optional<std::pair<int, int>> pngSize(const std::string& b) {
    static const char sig[] = "\x89PNG\r\n\x1a\n";
    if (b.size() < 24 || b.compare(0, 8, sig, 8) != 0 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
    // PNG numbers are big-endian: the bytes 00 00 01 00 give 256. Without the unsigned char casts
    // a byte from 0x80 up could be sign-extended and spoil the higher bits.
    auto be = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
    };
    std::uint32_t w = be(16), h = be(20);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

// Parses every entry named manifest.json, in whatever folder, just to see whether it throws;
// manifest() uses the first one only. Folders are not in the returned count.
std::optional<std::size_t> inspectBundle(const std::string& bytes, std::string& error) {
    std::vector<ReadEntry> entries;
    if (!readZip(bytes, entries, error)) return std::nullopt;
    for (auto& e : entries)
        if (fileNameOf(e.path) == "manifest.json") {
            try {
                parseBundleManifest(e.bytes, e.path);
            } catch (const ResourceError& ex) {
                error = ex.what();
                return std::nullopt;
            }
        }
    return entries.size();
}

// The name is checked before the costly unpacking, and the bundle is registered last, so a failed
// load leaves the registry unchanged.
std::shared_ptr<ResourceBundle> ResourceBundle::read(const std::string& bytes, const std::string& name,
                                                     const std::string& path, std::string& error) {
    if (registry().count(name)) {
        error = "the resource bundle " + name + " is loaded already";
        return nullptr;
    }
    std::vector<ReadEntry> entries;
    std::string why;
    if (!readZip(bytes, entries, why)) {
        error = "the resource bundle " + name + " " + why;
        return nullptr;
    }
    auto b = std::shared_ptr<ResourceBundle>(new ResourceBundle());
    b->name_ = name;
    b->path_ = path;
    for (auto& e : entries) b->entries_.push_back({std::move(e.path), std::move(e.bytes)});
    registry()[name] = b;
    return b;
}

// The bundle's name is the file name with its extension, without the folder: "data/pack.zip"
// becomes "pack.zip". Two files of the same name in different folders therefore cannot be loaded
// together.
std::shared_ptr<ResourceBundle> ResourceBundle::loadFromFile(const std::string& path, std::string& error) {
    std::string name = fileNameOf(path);
    if (!files::isFile(path)) {
        error = "the resource bundle " + name + " is missing (" + path + ")";
        return nullptr;
    }
    std::string bytes;
    try {
        auto raw = files::readBytes(path);
        bytes.assign(raw.begin(), raw.end());
    } catch (const std::exception& e) {
        error = "the resource bundle " + name + " cannot be read: " + e.what();
        return nullptr;
    }
    return read(bytes, name, path, error);
}

// Bundles given no name share one, so a second of them is refused until the first is unloaded.
std::shared_ptr<ResourceBundle> ResourceBundle::loadFromMemory(const std::string& bytes, const std::string& name,
                                                               std::string& error) {
    return read(bytes, name.empty() ? "(from memory)" : name, "", error);
}

std::shared_ptr<ResourceBundle> ResourceBundle::loaded(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<std::string> ResourceBundle::loadedNames() {
    std::vector<std::string> out;
    for (auto& [name, b] : registry()) out.push_back(name);
    return out;
}

void ResourceBundle::unloadAll() {
    // A copy, because unload() erases from the registry and would invalidate the iterator of a
    // loop over it.
    auto all = registry();
    for (auto& [name, b] : all) b->unload();
}

// A second call does nothing. Clearing the entries invalidates pointers obtained from find.
void ResourceBundle::unload() {
    if (!loaded_) return;
    loaded_ = false;
    entries_.clear();
    auto it = registry().find(name_);
    // The erase may drop the last reference and destroy this object, so nothing may touch a member
    // after it.
    if (it != registry().end() && it->second.get() == this) registry().erase(it);
}

std::vector<std::string> ResourceBundle::allAssetNames() const {
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back(e.path);
    return out;
}

bool ResourceBundle::contains(const std::string& name) const { return find(name, {}) != nullptr; }

// A full path match anywhere in the bundle wins over a stem match; within each pass the first
// entry in zip order wins. With "a/Shop.png" before "b/shop.json", "shop" finds the picture when
// exts is empty and the second entry when exts is {".json"}.
const ResourceBundle::Entry* ResourceBundle::find(const std::string& name, const std::vector<std::string>& exts) const {
    std::string want = lower(name);
    auto fits = [&](const Entry& e) { return exts.empty() || std::find(exts.begin(), exts.end(), extensionOf(e.path)) != exts.end(); };
    for (auto& e : entries_)
        if (fits(e) && lower(e.path) == want) return &e;
    for (auto& e : entries_)
        if (fits(e) && lower(stemOf(e.path)) == want) return &e;
    return nullptr;
}

// Parses anew on each call, so two calls give separate templates.
std::shared_ptr<const UiTemplate> ResourceBundle::loadTemplate(const std::string& name) const {
    const Entry* e = find(name, {".json"});
    if (!e) return nullptr;
    return std::make_shared<const UiTemplate>(parseUiTemplate(e->bytes, name, name_ + ":" + e->path));
}

// An entry whose PNG header does not hold up is treated like a missing one.
std::optional<Sprite> ResourceBundle::loadSprite(const std::string& name) const {
    const Entry* e = find(name, {".png"});
    if (!e) return std::nullopt;
    auto size = pngSize(e->bytes);
    if (!size) return std::nullopt;
    return Sprite{stemOf(e->path), size->first, size->second};
}

std::optional<std::string> ResourceBundle::loadPictureBytes(const std::string& name) const {
    const Entry* e = find(name, {".png"});
    if (!e || !pngSize(e->bytes)) return std::nullopt;
    return e->bytes;
}

// The text extensions go first, so "shop" finds shop.txt even when shop.png stands earlier in the
// zip. Among those extensions zip order decides, not the order of the list.
std::optional<TextAsset> ResourceBundle::loadTextAsset(const std::string& name) const {
    const Entry* e = find(name, {".txt", ".json", ".bytes", ".csv", ".xml"});
    if (!e) e = find(name, {});
    if (!e) return std::nullopt;
    return TextAsset{stemOf(e->path), e->bytes};
}

std::optional<SoundClip> ResourceBundle::loadSoundClip(const std::string& name, std::string& error) const {
    const Entry* e = find(name, {".ogg"});
    if (!e) {
        error = "the resource bundle " + name_ + " has no sound clip " + name;
        return std::nullopt;
    }
    auto length = oggLength(e->bytes, error);
    if (!length) {
        // oggLength has put its reason into `error`; the whole new text is built from it before
        // the assignment replaces it.
        error = "the sound clip " + e->path + " of " + name_ + ": " + error;
        return std::nullopt;
    }
    return SoundClip{stemOf(e->path), *length};
}

// The file name must match in exact letter case, unlike the names given to find.
std::optional<BundleManifest> ResourceBundle::manifest() const {
    for (auto& e : entries_)
        if (fileNameOf(e.path) == "manifest.json") return parseBundleManifest(e.bytes, name_ + ":" + e.path);
    return std::nullopt;
}

}  // namespace hm
