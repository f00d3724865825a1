// A resource bundle: a zip file of resources that an update or a pack download brought into the
// data folder, or that the app package carries: UI templates (".json"), pictures (".png"), sound
// clips (".ogg") and text assets (any entry), each found by its name (the entry's file name
// without folder and extension, in any letter case) or by its full entry path. A bundle that
// holds "manifest.json" is the manifest of its set (bundle_manifest.h).
//
// A bundle is read whole when it is loaded, so a damaged one is refused at once, by name, and
// nothing later touches the file. Limits on entry count and sizes keep a hostile file from
// exhausting memory. Loaded bundles are kept by name until unloaded; loading a second bundle of
// the same name is refused, as the engine does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/resources/bundle_manifest.h"
#include "platform/ui/sound_source.h"

namespace hm {

struct UiTemplate;

// A picture of a bundle or of the app package, by name, with its size in pixels when known.
struct Sprite {
    std::string name;
    int width = 0, height = 0;
};

// Text or bytes of a resource, by name.
struct TextAsset {
    std::string name;
    std::string bytes;
    const std::string& text() const { return bytes; }
};

class ResourceBundle {
public:
    // Null with the reason (naming the bundle) in `error` when the file is missing, not a zip,
    // damaged, beyond the limits, or a bundle of that name is loaded already.
    static std::shared_ptr<ResourceBundle> loadFromFile(const std::string& path, std::string& error);
    static std::shared_ptr<ResourceBundle> loadFromMemory(const std::string& bytes, const std::string& name,
                                                          std::string& error);
    // The loaded bundle of that name (none when not loaded).
    static std::shared_ptr<ResourceBundle> loaded(const std::string& name);
    static std::vector<std::string> loadedNames();
    static void unloadAll();

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    bool isLoaded() const { return loaded_; }
    // Forgets the bundle's contents; the assets already taken out of it stay valid.
    void unload();

    // Entry paths, in the zip's order.
    std::vector<std::string> allAssetNames() const;
    bool contains(const std::string& name) const;

    // None when the bundle has no such asset; a damaged template throws ResourceError naming
    // the bundle and the entry.
    std::shared_ptr<const UiTemplate> loadTemplate(const std::string& name) const;
    std::optional<Sprite> loadSprite(const std::string& name) const;
    // The PNG bytes of the picture of that name, for drawing it; none when there is no such PNG.
    std::optional<std::string> loadPictureBytes(const std::string& name) const;
    std::optional<TextAsset> loadTextAsset(const std::string& name) const;
    std::optional<SoundClip> loadSoundClip(const std::string& name, std::string& error) const;
    // The manifest when the bundle holds one; throws ResourceError naming the bundle when it is
    // damaged.
    std::optional<BundleManifest> manifest() const;

    static constexpr std::size_t kMaxEntries = 4096;
    static constexpr std::size_t kMaxEntryBytes = 64u << 20;
    static constexpr std::size_t kMaxTotalBytes = 256u << 20;

private:
    struct Entry {
        std::string path;
        std::string bytes;
    };
    const Entry* find(const std::string& name, const std::vector<std::string>& extensions) const;
    static std::shared_ptr<ResourceBundle> read(const std::string& bytes, const std::string& name,
                                                const std::string& path, std::string& error);

    std::string name_, path_;
    bool loaded_ = true;
    std::vector<Entry> entries_;
};

// Reads a bundle's bytes without keeping it (the one parser of bundle files, for tests and
// fuzzing): the number of entries, or none with the reason in `error`.
std::optional<std::size_t> inspectBundle(const std::string& bytes, std::string& error);

// The width and height of a PNG picture; none when the bytes are not a PNG.
std::optional<std::pair<int, int>> pngSize(const std::string& bytes);

using BundleCallback = std::function<void(std::shared_ptr<ResourceBundle>)>;

}  // namespace hm
