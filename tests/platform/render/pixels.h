// Reading drawn frames in tests: which pixels are lit, their extent, and runs along a row.
#pragma once

#include <algorithm>
#include <functional>

#include "platform/render/pixel_image.h"

namespace hm::test {

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive; empty while x1 < x0
    bool empty() const { return x1 < x0; }
    int width() const { return empty() ? 0 : x1 - x0 + 1; }
    int height() const { return empty() ? 0 : y1 - y0 + 1; }
};

inline bool lit(Rgba p) { return std::max({p.r, p.g, p.b}) > 40; }
inline bool bright(Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; }

// The extent of the pixels that match, within [x0,x1) x [y0,y1) (all of the image by default).
inline Box extent(const PixelImage& img, const std::function<bool(Rgba)>& match, int x0 = 0, int y0 = 0,
                  int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = img.width;
    if (y1 < 0) y1 = img.height;
    Box b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (match(img.at(x, y))) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    return b;
}

inline int countRow(const PixelImage& img, int y, const std::function<bool(Rgba)>& match) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += match(img.at(x, y));
    return n;
}

}  // namespace hm::test
