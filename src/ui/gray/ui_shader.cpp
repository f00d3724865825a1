/*
 * Collects the images and texts of a subtree, then sets one material on all of them, while
 * SetShader works on a single node and leaves the collected lists alone.
 */
#include "ui/gray/ui_shader.h"

#include "platform/resources/resources.h"
#include "platform/ui/raw_image.h"

namespace hm {

void UIShader::GetMaterial(Node* node) {
    GrayImageMaterial = resources().loadMaterial("Shader/Unlit_ShaderGray");
    GrayTextMaterial = resources().loadMaterial("Shader/FontMaterialGray");
    // With no node nothing is added, but SetGray still applies to what was gathered before.
    if (!node) return;
    // Inactive nodes are passed over and keep their material. Entries are appended without a
    // duplicate check: graying and ungraying a subtree of 3 images leaves 6 entries.
    node->visit(
        [this](Node& n) {
            if (auto* img = n.getComponent<hm::Image>()) _ImageMaterial.emplace_back(img);
            if (auto* txt = n.getComponent<hm::Text>()) _TextMaterial.emplace_back(txt);
        },
        /*activeOnly=*/true);
}

void UIShader::SetGray(Node* node, bool gray) {
    GetMaterial(node);
    for (auto& ref : _ImageMaterial)
        if (auto* img = ref.get()) img->setMaterial(gray ? GrayImageMaterial : nullptr);
    for (auto& ref : _TextMaterial)
        if (auto* txt = ref.get()) txt->setMaterial(gray ? GrayTextMaterial : nullptr);
}

void UIShader::SetShader(Node* obj, const std::string& sname, bool) {
    if (!obj) return;
    auto material = resources().loadMaterial("Shader/" + sname);
    // An Image takes precedence; a RawImage is tried only when there is none.
    if (auto* img = obj->getComponent<hm::Image>())
        img->setMaterial(material);
    else if (auto* raw = obj->getComponent<RawImage>())
        raw->setMaterial(material);
}

}  // namespace hm
