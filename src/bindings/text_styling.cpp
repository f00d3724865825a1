// A text's style for the script module, twin of managed/HostApi/TextStyling.cs: its numbers
// (font size, line spacing, outline width), its choices (alignments, overflow, wrap, bold,
// italic), its outline and shadow colours, the shadow's offset and the text's preferred size.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/node.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"

namespace hm {

using bindings::bind;

namespace {

// Resolves the handle for all the members below, which test the result for null before they read
// or change the style.
Text* textOrRaise(std::int64_t h) { return bindings::componentOrRaise<Text>(h, "text"); }

// The first argument says which group of numbers was asked for, so a call with number 7 reads "no
// text number 7" or "no text setting 7".
void raiseUnknown(const char* what, std::int32_t which) {
    raiseIntoScript("ArgumentException", std::string("no text ") + what + " " + std::to_string(which));
}

float Text_GetNumber(std::int64_t h, std::int32_t which) {
    Text* t = textOrRaise(h);
    if (!t) return 0;
    const TextStyle& s = t->style();
    switch (which) {
        case 0: return s.fontSize;
        case 1: return s.lineSpacing;
        case 2: return s.outlineWidth;
    }
    // Every case above returns, so only a number without a case gets here. A new case has to
    // return as well, or it would raise this exception after doing its work.
    raiseUnknown("number", which);
    return 0;
}
void Text_SetNumber(std::int64_t h, std::int32_t which, float v) {
    Text* t = textOrRaise(h);
    if (!t) return;
    switch (which) {
        case 0: t->setFontSize(v); return;
        case 1: t->setLineSpacing(v); return;
        // Outline colour and width are set by one call, so the present colour is read from the
        // style and handed back to change the width alone.
        case 2: t->setOutline(t->style().outlineColor, v); return;
    }
    raiseUnknown("number", which);
}

// Alignments and overflow cross as the numeric values of their enums and the three flags as 0 or
// 1. Changing the order of those enums would change what the numbers mean to scripts.
std::int32_t Text_GetChoice(std::int64_t h, std::int32_t which) {
    Text* t = textOrRaise(h);
    if (!t) return 0;
    const TextStyle& s = t->style();
    switch (which) {
        case 0: return static_cast<std::int32_t>(s.horizontal);
        case 1: return static_cast<std::int32_t>(s.vertical);
        case 2: return static_cast<std::int32_t>(s.overflow);
        case 3: return s.wrap;
        case 4: return s.bold;
        case 5: return s.italic;
    }
    raiseUnknown("setting", which);
    return 0;
}
void Text_SetChoice(std::int64_t h, std::int32_t which, std::int32_t v) {
    Text* t = textOrRaise(h);
    if (!t) return;
    const TextStyle& s = t->style();
    // Checks a number before it is cast to an enum, so that 3 or -1 raises an exception and does
    // not end up in the style. It serves only the three enum settings; the flags take any nonzero
    // value as true.
    auto inRange = [&](const char* what) {
        if (v >= 0 && v <= 2) return true;
        raiseIntoScript("ArgumentException", std::string("a text's ") + what + " is 0, 1 or 2, not " + std::to_string(v));
        return false;
    };
    switch (which) {
        case 0:
            // setAlignment takes both directions at once, so the other one is passed back
            // unchanged from the current style. The vertical case does the same in reverse.
            if (inRange("horizontal alignment")) t->setAlignment(static_cast<HorizontalAlign>(v), s.vertical);
            return;
        case 1:
            if (inRange("vertical alignment")) t->setAlignment(s.horizontal, static_cast<VerticalAlign>(v));
            return;
        case 2:
            if (inRange("overflow")) t->setOverflow(static_cast<TextOverflow>(v));
            return;
        case 3: t->setWrap(v != 0); return;
        case 4: t->setBold(v != 0); return;
        case 5: t->setItalic(v != 0); return;
    }
    raiseUnknown("setting", which);
}

// Number 0 is the outline colour and any other number the shadow colour. *out is written in every
// case, with a default Color when there is no text.
void Text_GetStyleColor(std::int64_t h, std::int32_t which, Color* out) {
    Text* t = textOrRaise(h);
    *out = !t ? Color{} : which == 0 ? t->style().outlineColor : t->style().shadowColor;
}
void Text_SetStyleColor(std::int64_t h, std::int32_t which, const Color* c) {
    Text* t = textOrRaise(h);
    if (!t) return;
    // Colour and width, or colour and offset, are set together, so the half that is not being
    // changed is read back from the style. Without that, setting a colour would lose the width or
    // offset set earlier.
    if (which == 0)
        t->setOutline(*c, t->style().outlineWidth);
    else
        t->setShadow(*c, t->style().shadowOffset);
}
void Text_GetShadowOffset(std::int64_t h, Vec2* out) {
    Text* t = textOrRaise(h);
    *out = t ? t->style().shadowOffset : Vec2{};
}
void Text_SetShadowOffset(std::int64_t h, const Vec2* v) {
    // Keeps the shadow's colour while its offset changes, the counterpart of the shadow branch in
    // Text_SetStyleColor.
    if (Text* t = textOrRaise(h)) t->setShadow(t->style().shadowColor, *v);
}
void Text_GetPreferredSize(std::int64_t h, Vec2* out) {
    Text* t = textOrRaise(h);
    *out = {};
    // The size has been zeroed by now, so a text that cannot be resolved, or that has no node to
    // take a size from, reports 0 by 0.
    if (!t || !t->node()) return;
    Vec2 size = t->node()->size();
    // The width is measured with 0 in the place where the height call passes the node's width, so
    // it does not depend on how wide the node is now.
    float width = preferredTextSize(t->text(), t->style(), size.y, 0, textMeasure()).x;
    // Measured a second time because the height of a wrapping text depends on the width it has.
    // For a node 200 wide, 200 is passed when the text wraps and 0 when it does not.
    float height = preferredTextSize(t->text(), t->style(), size.y, t->style().wrap ? size.x : 0, textMeasure()).y;
    *out = {width, height};
}

}  // namespace

void installTextStylingBindings() {
    bind<Text_GetNumber>("Text::GetNumber");
    bind<Text_SetNumber>("Text::SetNumber");
    bind<Text_GetChoice>("Text::GetChoice");
    bind<Text_SetChoice>("Text::SetChoice");
    bind<Text_GetStyleColor>("Text::GetStyleColor");
    bind<Text_SetStyleColor>("Text::SetStyleColor");
    bind<Text_GetShadowOffset>("Text::GetShadowOffset");
    bind<Text_SetShadowOffset>("Text::SetShadowOffset");
    bind<Text_GetPreferredSize>("Text::GetPreferredSize");
}

}  // namespace hm
