// Screenshots drawn off screen (no display needed): the scene drawn at its canvas's reference
// size, or at a chosen width with the reference's proportions, read back as pixels or written as
// a PNG file. Keeps its drawing surface between shots.
#pragma once

#include <memory>
#include <string>

#include "platform/render/draw_target.h"
#include "platform/render/pixel_image.h"
#include "platform/render/text_painter.h"
#include "platform/render/ui_renderer.h"

namespace hm {

class Scene;

class OffscreenShot {
public:
    // width 0: the reference size itself.
    explicit OffscreenShot(std::string fontFile = defaultUiFont(), int width = 0);
    ~OffscreenShot();

    // Draws the scene as it stands. Throws RenderError when SDL cannot.
    const PixelImage& capture(const Scene& scene);
    // Draws and writes a PNG file. Throws RenderError when the file cannot be written.
    void write(const Scene& scene, const std::string& path);

    UiRenderer* renderer() { return ui_.get(); }

private:
    std::string font_;
    int width_;
    std::unique_ptr<DrawTarget> target_;
    std::unique_ptr<UiRenderer> ui_;
    PixelImage last_;
};

}  // namespace hm
