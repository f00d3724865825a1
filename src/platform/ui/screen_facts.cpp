#include "platform/ui/screen_facts.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/view_mapping.h"

namespace hm {

CanvasFacts canvasFacts(Vec2 reference, const ScreenFacts& screen) {
    Vec2 surface{static_cast<float>(std::max(1, screen.width)), static_cast<float>(std::max(1, screen.height))};
    ViewMapping m(reference, surface);
    CanvasFacts f;
    f.referenceSize = m.referenceSize();
    f.scaleFactor = m.scale();
    // The safe area in screen pixels, cut to the screen; its corners carried into canvas units
    // (the mapping's surface runs y down from the top).
    // A safe area that is not finite or holds nothing says nothing: all of the screen is safe.
    PixelRect a = screen.safeArea;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.width) || !std::isfinite(a.height) ||
        !(a.width > 0) || !(a.height > 0))
        a = {0, 0, surface.x, surface.y};
    float x0 = std::clamp(a.x, 0.0f, surface.x);
    float y0 = std::clamp(a.y, 0.0f, surface.y);
    float x1 = std::clamp(a.x + a.width, x0, surface.x);
    float y1 = std::clamp(a.y + a.height, y0, surface.y);
    Vec2 low = m.toScreen({x0, surface.y - y0}), high = m.toScreen({x1, surface.y - y1});
    Vec2 ref = f.referenceSize;
    float cx0 = std::clamp(low.x, 0.0f, ref.x), cy0 = std::clamp(low.y, 0.0f, ref.y);
    float cx1 = std::clamp(high.x, cx0, ref.x), cy1 = std::clamp(high.y, cy0, ref.y);
    f.safeArea = {cx0, cy0, cx1 - cx0, cy1 - cy0};
    return f;
}

CanvasFacts canvasFacts(const Scene& scene, const ScreenFacts& screen) {
    return canvasFacts(canvasReferenceSize(scene), screen);
}

}  // namespace hm
