// How the canvas's reference size (the screen coordinates the scene is laid out in: pixels at
// the reference size, y up) sits on a drawing surface of another size: scaled evenly to fit,
// centred, with bars on the sides that are left over. Used both ways: to draw, and to turn a
// mouse position in a window back into a screen point for the input system.
#pragma once

#include "platform/core/math.h"

namespace hm {

class Scene;

class ViewMapping {
public:
    ViewMapping() = default;
    // Both sizes must be positive; a degenerate one counts as 1x1.
    ViewMapping(Vec2 referenceSize, Vec2 surfaceSize);

    Vec2 referenceSize() const { return reference_; }
    Vec2 surfaceSize() const { return surface_; }
    float scale() const { return scale_; }  // surface pixels per screen unit

    // Screen point (y up) to surface pixel (y down, origin top left), and back.
    Vec2 toSurface(Vec2 screen) const;
    Vec2 toScreen(Vec2 surface) const;

private:
    Vec2 reference_{1280, 720};
    Vec2 surface_{1280, 720};
    float scale_ = 1;
    Vec2 offset_{};
};

// The canvas's reference size: the size of the top-level node named "Canvas", or 1280x720 when
// the scene has none.
Vec2 canvasReferenceSize(const Scene& scene);

}  // namespace hm
