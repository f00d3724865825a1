/*
 * Writes a pixel image to disk as a PNG. The picture is saved under a temporary name and then
 * renamed to the final path, and a failure at either step removes the temporary and throws.
 */
#include "platform/render/pixel_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/render/sdl_libraries.h"

namespace hm {

void savePng(const PixelImage& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) throw RenderError("cannot write an empty picture to " + path);
    startRenderLibraries();
    // The surface borrows the image's pixels without copying, so image must outlive it and hold
    // width * height entries. The pitch of width * 4 relies on Rgba being four packed bytes.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba*>(image.pixels.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw RenderError("cannot write " + path + ": " + sdlError());
    std::string temporary = path + ".part";
    int rc = IMG_SavePNG(s, temporary.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        std::string reason = sdlError();
        std::remove(temporary.c_str());
        throw RenderError("cannot write " + path + ": " + reason);
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        throw RenderError("cannot write " + path + ": " + ec.message());
    }
}

}  // namespace hm
