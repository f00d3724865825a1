/*
 * Finds a picture by name, decodes it and keeps it as a texture for one renderer. find answers
 * from the map where it can; otherwise load searches the loaded bundles, then the package folder,
 * and converts what it decoded to RGBA before making the texture. Misses are kept too, with the
 * bundles loaded at the time, so that a missing picture is not searched for on every draw.
 */
#include "platform/render/picture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/render/sdl_libraries.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/resources.h"
#include "platform/system/files.h"
#include "platform/system/log.h"

namespace hm {

namespace {

// Turns a picture gray in place, by the same brightness rule as plain colours.
void makeGray(SDL_Surface* s) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Rows are stepped by pitch, not by w * 4, because SDL may pad them.
        auto* row = reinterpret_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            std::uint8_t* p = row + x * 4;  // RGBA32: bytes R, G, B, A
            float v = grayOf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
            // Adding 0.5 before the cut to an integer rounds to the nearest: pure red gives 0.299
            // * 255 + 0.5 = 76.7, stored as 76. The alpha byte p[3] is not touched.
            auto g = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
            p[0] = p[1] = p[2] = g;
        }
    }
    SDL_UnlockSurface(s);
}

}  // namespace

// The textures belong to renderer_, so the cache must be destroyed while that renderer still
// exists.
PictureCache::~PictureCache() {
    for (auto& [key, slot] : textures_)
        if (slot.texture) SDL_DestroyTexture(slot.texture);
}

namespace {

// A snapshot of the loaded bundles as one string, a name per line, which find compares to tell
// whether a remembered miss still holds.
std::string loadedBundles() {
    std::string all;
    for (auto& n : ResourceBundle::loadedNames()) all += n + '\n';
    return all;
}

SDL_Surface* decodePng(const void* bytes, std::size_t size, const std::string& what) {
    SDL_RWops* in = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    // The 1 makes SDL_image close the stream, also when decoding fails. The caller frees the
    // returned surface.
    SDL_Surface* loaded = in ? IMG_LoadTyped_RW(in, 1, "PNG") : nullptr;
    if (!loaded) Log::error("render: the picture " + what + " cannot be read: " + sdlError());
    return loaded;
}

}  // namespace

std::string PictureCache::fileFor(const std::string& folder, const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return {};
    // Each part of the name must be an ordinary file or folder name.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = name.find('/', start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty part comes from a doubled or trailing slash: "a//b" and "a/" are both refused.
        if (part.empty() || part == "." || part == "..") return {};
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return folder + "/Sprites/" + name + ".png";
}

SDL_Texture* PictureCache::find(const std::string& name, Shading shading) {
    auto key = std::make_pair(name, shading);
    if (auto it = textures_.find(key); it != textures_.end()) {
        // A found texture is returned at once; a miss stands as long as the bundle snapshot is
        // unchanged.
        if (it->second.texture || it->second.bundles == loadedBundles()) return it->second.texture;
        textures_.erase(it);  // the bundles have changed since: look again
    }
    // Names come from templates and script code: forget the misses before they pile up.
    if (textures_.size() >= kMaxRemembered)
        std::erase_if(textures_, [](const auto& entry) { return entry.second.texture == nullptr; });
    Slot slot;
    slot.texture = load(name, shading);
    // Only a miss needs the snapshot: a found texture is kept for the life of the cache, whatever
    // happens to the bundles.
    if (!slot.texture) slot.bundles = loadedBundles();
    textures_[key] = slot;
    return slot.texture;
}

SDL_Texture* PictureCache::load(const std::string& name, Shading shading) {
    SDL_Surface* loaded = nullptr;
    // A sprite taken out of a bundle is named "<bundle>/<picture>".
    std::string inBundle, asset = name;
    // The part before the first slash counts as a bundle only if a bundle of that name is loaded.
    // Otherwise the whole name, slash included, is looked up in every loaded bundle.
    if (auto slash = name.find('/'); slash != std::string::npos && ResourceBundle::loaded(name.substr(0, slash))) {
        inBundle = name.substr(0, slash);
        asset = name.substr(slash + 1);
    }
    for (auto& bundleName : ResourceBundle::loadedNames()) {
        if (!inBundle.empty() && bundleName != inBundle) continue;
        auto bundle = ResourceBundle::loaded(bundleName);
        if (!bundle) continue;
        if (auto bytes = bundle->loadPictureBytes(asset)) {
            loaded = decodePng(bytes->data(), bytes->size(), name + " of the bundle " + bundleName);
            // A picture that does not decode does not end the search: the next bundle is tried,
            // and after them the package file.
            if (loaded) break;
        }
    }
    if (!loaded) {
        // The package path is built from the full name, not from asset, so a bundle prefix becomes
        // a folder here.
        std::string file = fileFor(resources().packageFolder(), name);
        if (file.empty()) {
            if (shading == Shading::Normal) Log::error("render: the picture name \"" + name + "\" is refused");
            return nullptr;
        }
        std::optional<std::string> bytes;
        try {
            if (files::isFile(file)) bytes = files::readText(file);
        } catch (const std::exception&) {
        }
        if (!bytes) return nullptr;  // no such picture: the element is drawn plain
        loaded = decodePng(bytes->data(), bytes->size(), file);
        if (!loaded) return nullptr;
    }
    // Whatever format the PNG decoded to, this gives the four bytes per pixel in R, G, B, A order
    // that makeGray relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    if (shading == Shading::Gray) makeGray(rgba);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, rgba);
    SDL_FreeSurface(rgba);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

}  // namespace hm
