// A text element: one string drawn in the node's rectangle, set as its style says.
#pragma once

#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/text_style.h"

namespace hm {

class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }

    const TextStyle& style() const { return style_; }
    // The setters keep each value in its range (see text_style.h).
    void setStyle(const TextStyle& s);
    void setFontSize(float size) { style_.fontSize = keptFontSize(size); }
    void setAlignment(HorizontalAlign h, VerticalAlign v) { style_.horizontal = h, style_.vertical = v; }
    void setWrap(bool on) { style_.wrap = on; }
    void setOverflow(TextOverflow o) { style_.overflow = o; }
    void setLineSpacing(float f) { style_.lineSpacing = keptLineSpacing(f); }
    void setBold(bool on) { style_.bold = on; }
    void setItalic(bool on) { style_.italic = on; }
    void setOutline(Color c, float width) { style_.outlineColor = c, style_.outlineWidth = keptOutlineWidth(width); }
    void setShadow(Color c, Vec2 offset) { style_.shadowColor = c, style_.shadowOffset = keptShadowOffset(offset); }

private:
    std::string text_;
    TextStyle style_;
};

}  // namespace hm
