// What the renderer draws on: an off-screen picture in memory (drawn in software, so it needs no
// display and no video driver) or the drawing surface of a window. Either way the frame's pixels
// can be read back, for tests and screenshots.
#pragma once

#include <memory>

#include "platform/core/math.h"
#include "platform/render/pixel_image.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace hm {

class DrawTarget {
public:
    // An off-screen picture of that many pixels. Throws RenderError when SDL cannot make it.
    static std::unique_ptr<DrawTarget> offscreen(int width, int height);
    // Draws through a window's renderer, which the caller keeps.
    static std::unique_ptr<DrawTarget> onRenderer(SDL_Renderer* renderer);

    ~DrawTarget();
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    // The size in pixels (a window's follows its resizing).
    Vec2 size() const;
    // What has been drawn so far. Throws RenderError when SDL cannot read it.
    PixelImage readPixels() const;

private:
    DrawTarget(SDL_Renderer* renderer, SDL_Surface* surface) : renderer_(renderer), surface_(surface) {}
    SDL_Renderer* renderer_;
    SDL_Surface* surface_;  // owned, with renderer_, for an off-screen target; null for a window's
};

}  // namespace hm
