/*
 * Works out the final 8-bit colour of an element. shadingOf picks the look from the ending of the
 * material's shader name, and drawColor applies the disabled tint, then the gray look, then the
 * rounding to bytes.
 */
#include "platform/render/element_look.h"

#include <cmath>
#include <string_view>

namespace hm {

namespace {

std::uint8_t channel(float v) {
    if (!(v > 0)) return 0;  // NaN as well
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

Shading shadingOf(const Material* material) {
    if (!material) return Shading::Normal;
    std::string_view s = material->shader;
    if (auto slash = s.rfind('/'); slash != std::string_view::npos) s.remove_prefix(slash + 1);
    return s.size() >= 4 && s.substr(s.size() - 4) == "Gray" ? Shading::Gray : Shading::Normal;
}

float grayOf(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

DrawColor drawColor(Color c, Shading shading, bool disabled) {
    // Opaque white on a disabled button becomes 0.78 and alpha 0.5, which channel rounds to 199,
    // 199, 199, 128.
    if (disabled) c = {c.r * kDisabledTint.r, c.g * kDisabledTint.g, c.b * kDisabledTint.b, c.a * kDisabledTint.a};
    if (shading == Shading::Gray) {
        float y = grayOf(c.r, c.g, c.b);
        // Alpha is left alone, so a gray element stays as transparent as it was.
        c.r = c.g = c.b = y;
    }
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

}  // namespace hm
