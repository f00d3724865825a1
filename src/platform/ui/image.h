// An image element: a picture drawn in part according to a fill amount between 0 and 1.
#pragma once

#include <cmath>
#include <string>

#include "platform/ui/graphic.h"

namespace hm {

class Image : public Graphic {
public:
    float fillAmount() const { return fill_; }
    // Kept within 0..1; a value that is not a number counts as 0.
    void setFillAmount(float f) { fill_ = std::isnan(f) ? 0.0f : f < 0 ? 0.0f : f > 1 ? 1.0f : f; }

    const std::string& picture() const { return picture_; }
    void setPicture(std::string name) { picture_ = std::move(name); }

private:
    float fill_ = 1.0f;
    std::string picture_;
};

}  // namespace hm
