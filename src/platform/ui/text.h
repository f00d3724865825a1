// A text element: one string drawn in the node's rectangle.
#pragma once

#include <string>

#include "platform/ui/graphic.h"

namespace hm {

class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }

private:
    std::string text_;
};

}  // namespace hm
