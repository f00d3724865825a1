// How a drawn element looks on screen: the colour it is drawn in (alpha kept within 0..1, the
// gray materials turning it gray, a button that cannot be pressed dimming it) and whether its
// picture is drawn in gray. One place for these rules, so pictures, plain rectangles and text
// agree.
#pragma once

#include <cstdint>

#include "platform/ui/graphic.h"

namespace hm {

enum class Shading { Normal, Gray };

// Gray for the app package's gray shaders ("Unlit/Gray", "UI/FontGray": a shader whose last name
// part ends in "Gray"); normal for none and for every other shader.
Shading shadingOf(const Material* material);

struct DrawColor {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(DrawColor, DrawColor) = default;
};

// The dimming of an element on a button that cannot be pressed.
inline constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

DrawColor drawColor(Color color, Shading shading, bool disabled);

// The brightness of a colour, as the gray shading draws it (0..1 in, 0..1 out).
float grayOf(float r, float g, float b);

}  // namespace hm
