/*
 * Breaks UTF-8 text into lines for a box and measures them through a TextMeasure, either the
 * installed one or a built-in estimate. layoutText picks a font size, has layoutAt split the text
 * at newlines and breakParagraph wrap each piece, then shrinks or truncates as the style's
 * overflow asks. preferredTextSize runs the same layout once, without fitting it to a height.
 * Malformed bytes count as single characters, so the loops move on whatever the input.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace hm {

namespace {

// The length of the UTF-8 sequence that starts at i (a stray byte counts as one) and its
// code point.
std::size_t sequenceAt(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 14, so three bytes. A
    // sequence that runs past the end or lacks a continuation byte falls back to one byte.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
    if (n == 1) {
        cp = b;
        return 1;
    }
    // The mask drops the length bits, and each later byte adds six. For E2 80 A6 it keeps 2, then
    // gives 0x80, then 0x2026.
    cp = b & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return n;
}

bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Where a line may end inside the paragraph: after a run of spaces, and on either side of a
// wide character.
std::vector<std::size_t> breaksOf(std::string_view p) {
    std::vector<std::size_t> out;
    char32_t cp = 0, prev = 0;
    for (std::size_t i = 0; i < p.size();) {
        std::size_t n = sequenceAt(p, i, cp);
        // In "ab  cd" the break falls at 4, after both spaces, so the run stays with the line
        // before it.
        if (i > 0 && ((prev == ' ' && cp != ' ') || wide(cp) || wide(prev))) out.push_back(i);
        prev = cp;
        i += n;
    }
    // The end counts as a break, so the last word is tried like the others.
    out.push_back(p.size());
    return out;
}

// Holds references to the measure and the style, so it must not outlive them.
struct Measured {
    const TextMeasure& m;
    const TextStyle& s;
    float size;
    float operator()(std::string_view t) const { return t.empty() ? 0 : m.width(t, size, s.bold, s.italic); }
};

// The paragraph broken into lines of at most maxWidth (none when maxWidth is not positive).
void breakParagraph(std::string_view p, float maxWidth, const Measured& width, std::vector<std::string>& out) {
    // An empty paragraph still gives one empty line, which keeps blank lines in the block.
    if (!(maxWidth > 0) || p.empty()) {
        out.emplace_back(trimRight(p));
        return;
    }
    std::vector<std::size_t> breaks = breaksOf(p);
    std::size_t pos = 0;
    while (pos < p.size()) {
        std::size_t best = pos;
        for (std::size_t b : breaks) {
            if (b <= pos) continue;
            // Measured without trailing spaces, so a space that would overhang does not push its
            // word to the next line. The first break that does not fit ends the search.
            if (width(trimRight(p.substr(pos, b - pos))) <= maxWidth)
                best = b;
            else
                break;
        }
        if (best == pos) {  // one word wider than the line: as many characters as fit, at least one
            char32_t cp;
            // Taking the first character unmeasured makes pos advance even when the box is
            // narrower than one character.
            std::size_t end = pos + sequenceAt(p, pos, cp);
            while (end < p.size()) {
                std::size_t next = end + sequenceAt(p, end, cp);
                if (width(p.substr(pos, next - pos)) > maxWidth) break;
                end = next;
            }
            best = end;
        }
        out.emplace_back(trimRight(p.substr(pos, best - pos)));
        // Spaces at the wrap are skipped so that the next line does not start indented; those that
        // open the paragraph stay.
        pos = best;
        while (pos < p.size() && p[pos] == ' ') ++pos;
    }
}

// The line shortened (a character at a time) until it and a closing "…" fit.
std::string withEllipsis(std::string line, float maxWidth, const Measured& width) {
    static const std::string dots = "\xE2\x80\xA6";
    while (!line.empty() && width(std::string(trimRight(line)) + dots) > maxWidth) {
        // Steps back over continuation bytes to the lead byte, so a character is removed whole. If
        // nothing fits, the ellipsis is returned alone.
        std::size_t i = line.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) --i;
        line.resize(i);
    }
    return std::string(trimRight(line)) + dots;
}

TextBlock layoutAt(std::string_view text, const TextStyle& style, Vec2 box, const TextMeasure& m, float size) {
    TextBlock b;
    b.fontSize = size;
    b.lineStep = m.lineHeight(size) * style.lineSpacing;
    Measured width{m, style, size};
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        // Text that ends in a newline gets a last empty line, as the loop stops only once no
        // newline is left.
        std::size_t nl = text.find('\n', start);
        std::string_view p = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        breakParagraph(p, style.wrap ? box.x : 0, width, lines);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    for (auto& l : lines) b.lines.push_back({l, width(l)});
    return b;
}

void measureBlock(TextBlock& b, const TextMeasure& m) {
    b.width = 0;
    for (auto& l : b.lines) b.width = std::max(b.width, l.width);
    // The first line takes its full height and each further one a step: with a height of 20 and a
    // step of 30, three lines take 80.
    b.height = b.lines.empty() ? 0 : m.lineHeight(b.fontSize) + b.lineStep * static_cast<float>(b.lines.size() - 1);
}

}  // namespace

float EstimatedTextMeasure::width(std::string_view s, float size, bool bold, bool) const {
    float w = 0;
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        i += sequenceAt(s, i, cp);
        // Half the font size for a narrow character and all of it for a wide one: two letters at
        // size 20 come to 20, or 21 in bold.
        w += wide(cp) ? size : size * 0.5f;
    }
    return bold ? w * 1.05f : w;
}

namespace {
std::shared_ptr<const TextMeasure>& installedMeasure() {
    static std::shared_ptr<const TextMeasure> m;
    return m;
}
}  // namespace

// The reference does not keep an installed measure alive, so it should not be held across a call
// to setTextMeasure.
const TextMeasure& textMeasure() {
    static const EstimatedTextMeasure estimate;
    auto& m = installedMeasure();
    return m ? *m : estimate;
}
void setTextMeasure(std::shared_ptr<const TextMeasure> measure) { installedMeasure() = std::move(measure); }

float naturalFontSize(float boxHeight) { return std::clamp(boxHeight * 0.55f, 10.0f, 32.0f); }

TextBlock layoutText(std::string_view full, const TextStyle& style, Vec2 box, const TextMeasure& m, float minSize) {
    std::string_view text = full.substr(0, std::min(full.size(), kMaxLaidOutBytes));
    if (text.empty() || !(box.x > 0) || !(box.y > 0)) return {};
    minSize = std::max(minSize, 1.0f);
    float size = style.fontSize > 0 ? style.fontSize : naturalFontSize(box.y);
    if (!(size >= minSize)) size = minSize;
    TextBlock b;
    for (;;) {
        b = layoutAt(text, style, box, m, size);
        measureBlock(b, m);
        // Wrapped text is judged by its height alone, since its lines were already broken to the
        // box's width.
        bool fits = b.height <= box.y && (style.wrap || b.width <= box.x);
        if (style.overflow != TextOverflow::ShrinkToFit || fits || size <= minSize) break;
        // Each pass lays the text out afresh a tenth smaller, 30 then 27 then 24.3, as wrapping
        // changes with size. It ends at minSize even if the text still does not fit.
        size = std::max(minSize, size * 0.9f);
    }
    if (style.overflow == TextOverflow::Truncate) {
        Measured width{m, style, b.fontSize};
        const float first = m.lineHeight(b.fontSize);
        std::size_t shown = b.lines.size();
        // In a box 70 high with a first line of 20 and a step of 20, 1 + floor(50 / 20) = 3 lines
        // show. The lower bound on the step guards the division against a line spacing of 0.
        if (b.height > box.y)
            shown = first > box.y ? 0 : 1 + static_cast<std::size_t>(std::floor((box.y - first) / std::max(b.lineStep, 1e-3f)));
        bool cut = shown < b.lines.size();
        b.lines.resize(std::min(shown, b.lines.size()));
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            TextLine& l = b.lines[i];
            // When lines were dropped the last one left gets an ellipsis even if it fits, to show
            // that text is missing.
            if (l.width > box.x || (cut && i + 1 == b.lines.size())) {
                l.text = withEllipsis(l.text, box.x, width);
                l.width = width(l.text);
            }
        }
        measureBlock(b, m);
    }
    return b;
}

Vec2 preferredTextSize(std::string_view full, const TextStyle& style, float boxHeight, float wrapWidth,
                       const TextMeasure& m) {
    std::string_view text = full.substr(0, std::min(full.size(), kMaxLaidOutBytes));
    if (text.empty()) return {};
    float size = style.fontSize > 0 ? style.fontSize : naturalFontSize(boxHeight);
    TextStyle s = style;
    s.wrap = style.wrap && wrapWidth > 0;
    // The height of 1 is a filler, as layoutAt reads only the box's width.
    TextBlock b = layoutAt(text, s, {wrapWidth, 1}, m, size);
    measureBlock(b, m);
    return {std::ceil(b.width), std::ceil(b.height)};
}

}  // namespace hm
