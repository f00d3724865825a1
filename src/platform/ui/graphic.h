// The base of the UI elements that are drawn (text, image, raw image): a colour, a material
// (none means the element's default look) and whether it catches pointer hits.
#pragma once

#include <memory>
#include <string>

#include "platform/scene/component.h"

namespace hm {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// A material of the app package, loaded by resource name ("Shader/Unlit_ShaderGray").
struct Material {
    std::string name;
    std::string shader;
    Color color;
};

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }  // alpha is not clamped; drawing treats < 0 as 0

    const std::shared_ptr<const Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<const Material> m) { material_ = std::move(m); }

    bool catchesHits() const { return catchesHits_; }
    void setCatchesHits(bool on) { catchesHits_ = on; }

private:
    Color color_;
    std::shared_ptr<const Material> material_;
    bool catchesHits_ = true;
};

}  // namespace hm
