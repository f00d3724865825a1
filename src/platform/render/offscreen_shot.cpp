/*
 * Draws a scene into an off-screen target and reads the frame back, as pixels or on into a PNG
 * file. The target and its UiRenderer are kept from shot to shot and rebuilt together when the
 * wanted pixel size changes.
 */
#include "platform/render/offscreen_shot.h"

#include <cmath>

#include "platform/ui/view_mapping.h"

namespace hm {

OffscreenShot::OffscreenShot(std::string fontFile, int width) : font_(std::move(fontFile)), width_(width) {}

OffscreenShot::~OffscreenShot() {
    ui_.reset();
    target_.reset();
}

const PixelImage& OffscreenShot::capture(const Scene& scene) {
    Vec2 ref = canvasReferenceSize(scene);
    int w = width_ > 0 ? width_ : static_cast<int>(std::lround(ref.x));
    // A 1280 x 720 reference at width 640 gives 720 * 640 / 1280 = 360 rows.
    int h = width_ > 0 ? static_cast<int>(std::lround(ref.y * static_cast<float>(width_) / ref.x))
                       : static_cast<int>(std::lround(ref.y));
    if (!target_ || target_->size() != Vec2{static_cast<float>(w), static_cast<float>(h)}) {
        // The UI renderer was built on the old target, so it must go first.
        ui_.reset();
        target_ = DrawTarget::offscreen(w, h);
        ui_ = std::make_unique<UiRenderer>(*target_, font_);
    }
    ui_->draw(scene);
    last_ = target_->readPixels();
    // The reference is to last_, which the next capture overwrites.
    return last_;
}

void OffscreenShot::write(const Scene& scene, const std::string& path) { savePng(capture(scene), path); }

}  // namespace hm
