/*
 * Wraps an SDL renderer that draws either into an off-screen surface made here or wherever a
 * renderer passed in draws. Whether a surface is held tells the two apart, and settles who
 * destroys the renderer and where the size comes from.
 */
#include "platform/render/draw_target.h"

#include <SDL.h>

#include <string>

#include "platform/render/sdl_libraries.h"

namespace hm {

std::unique_ptr<DrawTarget> DrawTarget::offscreen(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw RenderError("an off-screen picture of " + std::to_string(width) + "x" + std::to_string(height) +
                          " pixels cannot be made");
    startRenderLibraries();
    // ARGB8888: the format SDL's software blending and blitting have their fast paths for.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) throw RenderError("cannot make an off-screen picture: " + sdlError());
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        // Copied first, as freeing the surface may change SDL's error text.
        std::string reason = sdlError();
        SDL_FreeSurface(s);
        throw RenderError("cannot draw off screen: " + reason);
    }
    return std::unique_ptr<DrawTarget>(new DrawTarget(r, s));
}

std::unique_ptr<DrawTarget> DrawTarget::onRenderer(SDL_Renderer* renderer) {
    startRenderLibraries();
    return std::unique_ptr<DrawTarget>(new DrawTarget(renderer, nullptr));
}

DrawTarget::~DrawTarget() {
    // Without a surface the renderer stays the caller's, who must keep it alive while this object
    // uses it. With one, the renderer goes first because it draws into the surface.
    if (surface_) {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
}

Vec2 DrawTarget::size() const {
    int w = 0, h = 0;
    if (surface_) {
        w = surface_->w;
        h = surface_->h;
    } else {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    return {static_cast<float>(w), static_cast<float>(h)};
}

PixelImage DrawTarget::readPixels() const {
    Vec2 s = size();
    PixelImage out;
    out.width = static_cast<int>(s.x);
    out.height = static_cast<int>(s.y);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    // The row length is in bytes, four to an RGBA32 pixel and no padding: 100 pixels take 400.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), out.width * 4) != 0)
        throw RenderError("cannot read the drawn frame: " + sdlError());
    return out;
}

}  // namespace hm
