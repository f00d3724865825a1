// Lines of a text with the estimated measure (narrow characters half an em, CJK an em, lines
// 1.2 em), so that every width below is counted by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"

namespace hm {
namespace {

std::vector<std::string> linesOf(const TextBlock& b) {
    std::vector<std::string> out;
    for (auto& l : b.lines) out.push_back(l.text);
    return out;
}

TextStyle sized(float size) {
    TextStyle s;
    s.fontSize = size;
    return s;
}

TEST(TextLayout, LinesBreakAtSpacesBetweenCjkCharactersAndInsideLongWords) {
    EstimatedTextMeasure m;
    TextStyle clip = sized(10);
    clip.overflow = TextOverflow::Clip;
    // Copied after the overflow was set, so the two styles differ in wrapping alone.
    TextStyle noWrap = clip;
    noWrap.wrap = false;
    struct Case {
        const char* what;
        std::string text;
        TextStyle style;
        Vec2 box;
        std::vector<std::string> lines;
        float width;
    };
    // At size 10, "hello world" is 11 times 5, so 55 wide. A box of 40 holds 8 characters, which
    // breaks it at the space; the space is dropped and the wider line counts 25. A box of 35 takes
    // three CJK characters of 10, and one of 22 takes four narrow ones.
    const std::vector<Case> cases = {
        {"fits", "hello world", clip, {100, 100}, {"hello world"}, 55},
        {"at the space", "hello world", clip, {40, 100}, {"hello", "world"}, 25},
        {"between CJK characters", "更新版本资源", clip, {35, 100}, {"更新版", "本资源"}, 30},
        {"inside a word wider than the line", "abcdefghij", clip, {22, 100}, {"abcd", "efgh", "ij"}, 20},
        {"at newlines, blank lines kept", "a\n\nb", clip, {100, 100}, {"a", "", "b"}, 5},
        {"no wrapping", "hello world", noWrap, {40, 100}, {"hello world"}, 55},
        {"stray bytes count as characters", "\xff\xfe", clip, {100, 100}, {"\xff\xfe"}, 10},
    };
    for (const Case& c : cases) {
        TextBlock b = layoutText(c.text, c.style, c.box, m);
        EXPECT_EQ(linesOf(b), c.lines) << c.what;
        EXPECT_FLOAT_EQ(b.width, c.width) << c.what;
        EXPECT_FLOAT_EQ(b.fontSize, 10) << c.what;
    }
}

TEST(TextLayout, OverflowTruncatesShrinksOrClips) {
    EstimatedTextMeasure m;
    const std::string text = "one two three four";
    struct Case {
        const char* what;
        TextOverflow overflow;
        bool wrap;
        Vec2 box;
        std::vector<std::string> lines;
        float fontSize;
    };
    // A box of 40 holds 8 characters at size 10, so "one two" fits exactly with its ellipsis. At
    // 8.1 it holds 9, still too few for the 10 of "three four", hence three lines. At the floor of
    // 6 a character is 3 wide, and the 13 of "one two three" take 39.
    const std::vector<Case> cases = {
        // 3 lines of 12 in a box 30 high: 2 are shown, the last ends in an ellipsis.
        {"truncate", TextOverflow::Truncate, true, {40, 30}, {"one two", "three\xE2\x80\xA6"}, 10},
        {"truncate a long line", TextOverflow::Truncate, false, {40, 30}, {"one two\xE2\x80\xA6"}, 10},
        {"clip keeps every line", TextOverflow::Clip, true, {40, 30}, {"one two", "three", "four"}, 10},
        // 10 -> 9 (still 3 lines of 10.8) -> 8.1 (3 lines of 9.72 = 29.16 fit).
        {"shrink", TextOverflow::ShrinkToFit, true, {40, 30}, {"one two", "three", "four"}, 8.1f},
        {"shrink stops at the floor", TextOverflow::ShrinkToFit, true, {40, 3}, {"one two three", "four"}, 6},
    };
    for (const Case& c : cases) {
        TextStyle s = sized(10);
        s.overflow = c.overflow;
        s.wrap = c.wrap;
        TextBlock b = layoutText(text, s, c.box, m);
        EXPECT_EQ(linesOf(b), c.lines) << c.what;
        EXPECT_NEAR(b.fontSize, c.fontSize, 1e-4) << c.what;
        // Two kinds of case may be taller than their box: Clip keeps its 36 in 30, and at the
        // floor size two lines of 7.2 cannot fit in a height of 3.
        if (c.overflow != TextOverflow::Clip && c.box.y > 6) {
            EXPECT_LE(b.height, c.box.y) << c.what;
        }
    }
}

TEST(TextLayout, SizeSpacingAndPreferredSize) {
    EstimatedTextMeasure m;
    TextStyle s = sized(10);
    s.lineSpacing = 2;
    // Spacing stretches the step between lines, 12 times 2, but not the first line, so two lines
    // are 12 + 24 = 36 high.
    TextBlock b = layoutText("a\nb", s, {100, 100}, m);
    EXPECT_FLOAT_EQ(b.lineStep, 24);
    EXPECT_FLOAT_EQ(b.height, 12 + 24);
    // A size left to the rectangle follows its height.
    EXPECT_FLOAT_EQ(layoutText("a", TextStyle{}, {100, 40}, m).fontSize, 22);
    // The same 22 as above: a style without a size gets the natural size of its box.
    EXPECT_FLOAT_EQ(naturalFontSize(40), 22);

    struct Case {
        const char* what;
        std::string text;
        // Zero means no wrapping, so the text is measured on one line.
        float wrapWidth;
        Vec2 size;
    };
    // Wrapped at 40, the text is as wide as its longer line, 25, and two lines high, 24. Empty
    // text takes no room at all, not even the height of one line.
    for (const Case& c : {Case{"one line", "hello world", 0, {55, 12}}, Case{"wrapped", "hello world", 40, {25, 24}},
                          Case{"CJK", "更新", 0, {20, 12}}, Case{"empty", "", 0, {0, 0}}})
        EXPECT_EQ(preferredTextSize(c.text, sized(10), 100, c.wrapWidth, m), c.size) << c.what;
    // No character fits a width of zero, so the layout gives up with no lines instead of breaking
    // forever.
    EXPECT_TRUE(layoutText("abc", s, {0, 10}, m).lines.empty());
}

TEST(TextStyle, SettersKeepValuesInTheirRanges) {
    Text t;
    struct Case {
        // One input goes to three setters, and the other fields are what each should store.
        float in, fontSize, lineSpacing, outline;
    };
    // 12 is fine as a size and an outline but is cut to 10 as line spacing. NaN needs its own
    // handling, since comparisons with it are false and a plain clamp would let it through;
    // spacing then falls back to 1, the other two to 0.
    for (const Case& c : {Case{12, 12, 10, 12}, Case{-3, 0, 0, 0}, Case{NAN, 0, 1, 0}, Case{1e9f, kMaxFontSize, kMaxLineSpacing, kMaxOutline}}) {
        t.setFontSize(c.in);
        t.setLineSpacing(c.in);
        t.setOutline({}, c.in);
        EXPECT_EQ(t.style().fontSize, c.fontSize) << c.in;
        EXPECT_EQ(t.style().lineSpacing, c.lineSpacing) << c.in;
        EXPECT_EQ(t.style().outlineWidth, c.outline) << c.in;
    }
    TextStyle bad;
    // Casts make values outside the enumerations, as bad data could; setStyle replaces them with
    // Center and ShrinkToFit instead of storing them.
    bad.horizontal = static_cast<HorizontalAlign>(7);
    bad.overflow = static_cast<TextOverflow>(-1);
    t.setStyle(bad);
    EXPECT_EQ(t.style().horizontal, HorizontalAlign::Center);
    EXPECT_EQ(t.style().overflow, TextOverflow::ShrinkToFit);
    EXPECT_EQ(parseHorizontalAlign("right"), HorizontalAlign::Right);
    EXPECT_EQ(parseVerticalAlign("bottom"), VerticalAlign::Bottom);
    EXPECT_EQ(parseTextOverflow("shrink"), TextOverflow::ShrinkToFit);
    // An unknown name gives no value, so the caller can tell it from a real choice.
    EXPECT_FALSE(parseTextOverflow("spill"));
}

}  // namespace
}  // namespace hm
