#include "platform/render/picture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/render/sdl_libraries.h"
#include "platform/resources/resources.h"
#include "platform/system/log.h"

namespace hm {

namespace {

// Turns a picture gray in place, by the same brightness rule as plain colours.
void makeGray(SDL_Surface* s) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            std::uint8_t* p = row + x * 4;  // RGBA32: bytes R, G, B, A
            float v = grayOf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
            auto g = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
            p[0] = p[1] = p[2] = g;
        }
    }
    SDL_UnlockSurface(s);
}

}  // namespace

PictureCache::~PictureCache() {
    for (auto& [key, t] : textures_)
        if (t) SDL_DestroyTexture(t);
}

std::string PictureCache::fileFor(const std::string& folder, const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return {};
    // Each part of the name must be an ordinary file or folder name.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = name.find('/', start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return {};
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return folder + "/Sprites/" + name + ".png";
}

SDL_Texture* PictureCache::find(const std::string& name, Shading shading) {
    auto key = std::make_pair(name, shading);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    // Names come from templates and script code: forget the misses before they pile up.
    if (textures_.size() >= kMaxRemembered)
        std::erase_if(textures_, [](const auto& entry) { return entry.second == nullptr; });
    SDL_Texture*& slot = textures_[key];
    std::string file = fileFor(resources().packageFolder(), name);
    if (file.empty()) {
        if (shading == Shading::Normal) Log::error("render: the picture name \"" + name + "\" is refused");
        return slot = nullptr;
    }
    SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb");
    if (!in) return slot = nullptr;  // no picture file: the element is drawn plain
    SDL_Surface* loaded = IMG_LoadTyped_RW(in, 1, "PNG");
    if (!loaded) {
        if (shading == Shading::Normal) Log::error("render: the picture " + file + " cannot be read: " + sdlError());
        return slot = nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return slot = nullptr;
    if (shading == Shading::Gray) makeGray(rgba);
    slot = SDL_CreateTextureFromSurface(renderer_, rgba);
    SDL_FreeSurface(rgba);
    if (slot) SDL_SetTextureBlendMode(slot, SDL_BLENDMODE_BLEND);
    return slot;
}

}  // namespace hm
