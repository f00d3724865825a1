/*
 * Brings text settings from outside into range: the numeric functions clamp sizes, widths, spacing
 * and offsets, and the parsers map exact, case-sensitive names to enum values, with nullopt for an
 * unknown name so that the caller picks the fallback. Text::setStyle takes a whole style at once,
 * sending its numbers through the element's own setters and checking the enums itself.
 */
#include "platform/ui/text_style.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/text.h"

namespace hm {

namespace {
// NaN needs its own test: comparisons with it are false, so std::min would hand it on. With hi at
// 16, -3 gives 0 and 20 gives 16.
float kept(float v, float hi) { return std::isnan(v) || v < 0 ? 0.0f : std::min(v, hi); }
}  // namespace

float keptFontSize(float size) { return kept(size, kMaxFontSize); }
float keptOutlineWidth(float width) { return kept(width, kMaxOutline); }
float keptLineSpacing(float spacing) {
    return std::isnan(spacing) ? 1.0f : std::clamp(spacing, 0.0f, kMaxLineSpacing);
}
Vec2 keptShadowOffset(Vec2 o) {
    auto one = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kMaxOutline, kMaxOutline); };
    return {one(o.x), one(o.y)};
}

std::optional<HorizontalAlign> parseHorizontalAlign(std::string_view n) {
    if (n == "left") return HorizontalAlign::Left;
    if (n == "center") return HorizontalAlign::Center;
    if (n == "right") return HorizontalAlign::Right;
    return std::nullopt;
}
std::optional<VerticalAlign> parseVerticalAlign(std::string_view n) {
    if (n == "top") return VerticalAlign::Top;
    if (n == "middle") return VerticalAlign::Middle;
    if (n == "bottom") return VerticalAlign::Bottom;
    return std::nullopt;
}
std::optional<TextOverflow> parseTextOverflow(std::string_view n) {
    if (n == "clip") return TextOverflow::Clip;
    if (n == "truncate") return TextOverflow::Truncate;
    if (n == "shrink") return TextOverflow::ShrinkToFit;
    return std::nullopt;
}

void Text::setStyle(const TextStyle& s) {
    // The raw copy comes first; made after the setters, it would put the caller's unchecked
    // numbers back.
    style_ = s;
    setFontSize(s.fontSize);
    setLineSpacing(s.lineSpacing);
    setOutline(s.outlineColor, s.outlineWidth);
    setShadow(s.shadowColor, s.shadowOffset);
    // An enum with a fixed underlying type can hold any int32, so a cast number such as 7 gets
    // here and falls back to the default.
    auto h = static_cast<std::int32_t>(s.horizontal), v = static_cast<std::int32_t>(s.vertical),
         o = static_cast<std::int32_t>(s.overflow);
    if (h < 0 || h > 2) style_.horizontal = HorizontalAlign::Center;
    if (v < 0 || v > 2) style_.vertical = VerticalAlign::Middle;
    if (o < 0 || o > 2) style_.overflow = TextOverflow::ShrinkToFit;
}

}  // namespace hm
