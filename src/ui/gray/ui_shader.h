// Gray-out: UIShader grays a UI subtree (the gray materials on its images and texts) and gives
// it its default look back (no material), and puts a named material on a single image. One
// object keeps every element it has gathered, so a later call also covers earlier subtrees;
// elements destroyed since are skipped. GetShader is an empty component type.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace hm {

class UIShader {
public:
    UIShader() = default;

    void SetGray(Node* node, bool gray);
    void SetShader(Node* obj, const std::string& sname, bool dis);

    std::size_t gatheredImages() const { return _ImageMaterial.size(); }
    std::size_t gatheredTexts() const { return _TextMaterial.size(); }

private:
    void GetMaterial(Node* node);

    std::shared_ptr<const Material> GrayImageMaterial;
    std::shared_ptr<const Material> GrayTextMaterial;
    std::vector<Ref<hm::Image>> _ImageMaterial;
    std::vector<Ref<hm::Text>> _TextMaterial;
};

class GetShader : public Component {};

}  // namespace hm
