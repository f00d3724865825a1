// How a text element sets its string: font size, alignment in its rectangle, wrapping, what
// happens to text that does not fit, line spacing, bold and italic, and an outline or a shadow
// drawn beneath the glyphs. The defaults draw as texts always have: a size that follows the
// rectangle's height, centred, wrapped and made smaller until it fits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/math.h"
#include "platform/ui/graphic.h"

namespace hm {

enum class HorizontalAlign : std::int32_t { Left = 0, Center = 1, Right = 2 };
enum class VerticalAlign : std::int32_t { Top = 0, Middle = 1, Bottom = 2 };

// What becomes of lines that reach past the rectangle.
enum class TextOverflow : std::int32_t {
    Clip = 0,         // drawn as laid out, cut at the rectangle's edges
    Truncate = 1,     // the lines that do not fit are left out; the last one shown ends in "…"
    ShrinkToFit = 2,  // the font is made smaller (down to a floor) until the text fits
};

struct TextStyle {
    float fontSize = 0;  // screen units; 0 or less: follows the rectangle's height
    HorizontalAlign horizontal = HorizontalAlign::Center;
    VerticalAlign vertical = VerticalAlign::Middle;
    bool wrap = true;  // lines break at the rectangle's width
    TextOverflow overflow = TextOverflow::ShrinkToFit;
    float lineSpacing = 1;  // a factor of the font's line height
    bool bold = false;
    bool italic = false;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;  // screen units; 0: no outline
    Color shadowColor{0, 0, 0, 0.5f};
    Vec2 shadowOffset{};  // screen units, y up; zero: no shadow

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Values from outside (script code, templates) kept in their ranges: sizes and widths that are not
// numbers count as 0, the line spacing as 1; negative sizes as 0; at most kMaxFontSize and
// kMaxOutline, so that no setting can ask for a picture the size of a building.
inline constexpr float kMaxFontSize = 512;
inline constexpr float kMaxOutline = 16;
inline constexpr float kMaxLineSpacing = 10;
float keptFontSize(float size);
float keptOutlineWidth(float width);
float keptLineSpacing(float spacing);
Vec2 keptShadowOffset(Vec2 offset);

std::optional<HorizontalAlign> parseHorizontalAlign(std::string_view name);  // "left", "center", "right"
std::optional<VerticalAlign> parseVerticalAlign(std::string_view name);      // "top", "middle", "bottom"
std::optional<TextOverflow> parseTextOverflow(std::string_view name);        // "clip", "truncate", "shrink"

}  // namespace hm
