/*
 * Fits a reference rectangle evenly into a surface and converts points both ways, flipping y
 * between the two.
 */
#include "platform/ui/view_mapping.h"

#include <algorithm>

#include "platform/scene/scene.h"

namespace hm {

namespace {
// Written as >= so that NaN fails too and becomes 1; the scale never divides by zero.
Vec2 sane(Vec2 v) { return {v.x >= 1 ? v.x : 1, v.y >= 1 ? v.y : 1}; }
}  // namespace

ViewMapping::ViewMapping(Vec2 referenceSize, Vec2 surfaceSize)
    : reference_(sane(referenceSize)), surface_(sane(surfaceSize)) {
    // 1280x720 on 1920x1200: min(1.5, 1.67) is 1.5, leaving bars of (1200 - 1080) / 2 = 60 above
    // and below.
    scale_ = std::min(surface_.x / reference_.x, surface_.y / reference_.y);
    offset_ = {(surface_.x - reference_.x * scale_) / 2, (surface_.y - reference_.y * scale_) / 2};
}

Vec2 ViewMapping::toSurface(Vec2 s) const {
    return {offset_.x + s.x * scale_, offset_.y + (reference_.y - s.y) * scale_};
}

Vec2 ViewMapping::toScreen(Vec2 p) const {
    return {(p.x - offset_.x) / scale_, reference_.y - (p.y - offset_.y) / scale_};
}

Vec2 canvasReferenceSize(const Scene& scene) {
    for (auto& r : scene.roots())
        if (r->alive() && r->name() == "Canvas") {
            Vec2 s = r->size();
            if (s.x >= 1 && s.y >= 1) return s;
        }
    return {1280, 720};
}

}  // namespace hm
