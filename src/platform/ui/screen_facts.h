// The screen as a module lays out for it, in the canvas's own units: the canvas's reference
// size, the scale factor from those units to the screen's pixels (the canvas fitted onto the
// screen whole, as the renderer draws it), and the safe area (the part of the canvas that no
// notch, cut-out or system bar covers), from the canvas's lower left corner, y up.
#pragma once

#include "platform/core/math.h"
#include "platform/system/device.h"

namespace hm {

class Scene;

struct CanvasRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

struct CanvasFacts {
    Vec2 referenceSize;
    float scaleFactor = 1;  // screen pixels per canvas unit
    CanvasRect safeArea;
};

// A screen of no size counts as one pixel; a safe area reaching outside the screen is cut to it
// (and to the canvas), one that is empty or not finite counts as the whole screen.
CanvasFacts canvasFacts(Vec2 referenceSize, const ScreenFacts& screen);
CanvasFacts canvasFacts(const Scene& scene, const ScreenFacts& screen);

}  // namespace hm
