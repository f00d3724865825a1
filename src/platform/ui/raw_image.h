// A raw image element: a plain texture drawn over the node's rectangle.
#pragma once

#include <string>

#include "platform/ui/graphic.h"

namespace hm {

class RawImage : public Graphic {
public:
    const std::string& texture() const { return texture_; }
    void setTexture(std::string name) { texture_ = std::move(name); }

private:
    std::string texture_;
};

}  // namespace hm
