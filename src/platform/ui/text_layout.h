// Lines of a text in a rectangle: where a string breaks (at spaces, and between any two CJK
// characters), how large its font ends up (shrink to fit), which lines are shown (truncate), and
// the preferred size of a text for layout. Pure over a measure of strings, so that the renderer
// lays out with the font's real widths and the layout pass (and the tests) can run without one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/text_style.h"

namespace hm {

// Widths and line heights of strings at a font size, in the caller's units.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual float width(std::string_view utf8, float fontSize, bool bold, bool italic) const = 0;
    virtual float lineHeight(float fontSize) const = 0;
};

// A measure without a font: wide (CJK) characters an em, others half an em, lines 1.2 em.
class EstimatedTextMeasure : public TextMeasure {
public:
    float width(std::string_view utf8, float fontSize, bool bold, bool italic) const override;
    float lineHeight(float fontSize) const override { return fontSize * 1.2f; }
};

// The measure the layout pass uses for preferred sizes: the estimate, until the renderer puts the
// UI font's own in its place (main thread only).
const TextMeasure& textMeasure();
void setTextMeasure(std::shared_ptr<const TextMeasure> measure);  // null: the estimate again

struct TextLine {
    std::string text;
    float width = 0;
};

struct TextBlock {
    float fontSize = 0;
    float lineStep = 0;  // from one line's top to the next one's
    std::vector<TextLine> lines;
    float width = 0;   // of the widest line
    float height = 0;  // of all lines
};

// The font size a text has before fitting when its style leaves the size to the rectangle.
float naturalFontSize(float boxHeight);

// Texts longer than this are cut for laying out (a runaway string would make a huge picture).
inline constexpr std::size_t kMaxLaidOutBytes = 4096;

// The text in a box of that size. minFontSize is the floor of shrinking to fit.
TextBlock layoutText(std::string_view text, const TextStyle& style, Vec2 box, const TextMeasure& measure,
                     float minFontSize = 6);

// The size the text would like: its widest line unbroken (or broken at wrapWidth when that is
// positive and the style wraps) and the height of its lines, at the style's font size (or the
// size that follows boxHeight when the style leaves it to the rectangle).
Vec2 preferredTextSize(std::string_view text, const TextStyle& style, float boxHeight, float wrapWidth,
                       const TextMeasure& measure);

}  // namespace hm
