// The pictures of image and raw-image elements, as textures of one renderer. A picture named
// "hero_1" is the PNG picture of that name in a loaded resource bundle ("lineup.bundle/hero_1":
// in that bundle), or else the PNG file
// "Sprites/hero_1.png" of the app package; its gray look is made from it once. Names that would
// leave the package folder, missing files and files that are not PNG pictures give no texture
// (the element is then drawn as a plain rectangle in its colour); a picture not found is looked
// for again once the loaded bundles change.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/render/element_look.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace hm {

class PictureCache {
public:
    explicit PictureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Null when there is no such picture.
    SDL_Texture* find(const std::string& name, Shading shading);

    // Where a picture name leads within the package folder; empty for a name that is refused.
    static std::string fileFor(const std::string& packageFolder, const std::string& name);

    static constexpr std::size_t kMaxRemembered = 1024;

private:
    SDL_Renderer* renderer_;
    SDL_Texture* load(const std::string& name, Shading shading);
    struct Slot {
        SDL_Texture* texture = nullptr;
        std::string bundles;  // the loaded bundles when it was not found
    };
    std::map<std::pair<std::string, Shading>, Slot> textures_;
};

}  // namespace hm
