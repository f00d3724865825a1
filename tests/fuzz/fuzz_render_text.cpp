// Fuzz target: what script code and templates hand the renderer, drawn off screen: the first
// bytes choose the element's size and scale, the rest is split at the first newline into a
// picture name and a text of any bytes (broken UTF-8, control characters, long runs); the same
// first bytes choose the text's style.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/draw_target.h"
#include "platform/render/picture_cache.h"
#include "platform/render/ui_renderer.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<hm::DrawTarget> target = hm::DrawTarget::offscreen(160, 90);
    static hm::UiRenderer renderer(*target);
    if (size < 4) return 0;
    std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    std::size_t cut = rest.find('\n');
    std::string picture = cut == std::string::npos ? rest : rest.substr(0, cut);
    std::string text = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

    std::string file = hm::PictureCache::fileFor("/pkg", picture);
    if (!file.empty() && (file.find("/../") != std::string::npos || file.rfind("/pkg/Sprites/", 0) != 0)) __builtin_trap();

    hm::Scene scene;
    hm::Node* n = scene.createNode("Canvas");
    n->setSize({160, 90});
    hm::Node* e = scene.createNode("Element", n);
    e->setWorldPosition({static_cast<float>(data[0] % 160), static_cast<float>(data[1] % 90), 0});
    e->setSize({static_cast<float>(data[2]) * 4, static_cast<float>(data[3] & 0x7f)});
    e->setLocalScale({(data[3] & 0x80) ? -2.0f : 0.5f, 1, 1});
    e->addComponent<hm::Image>()->setPicture(picture);
    hm::Text* t = e->addComponent<hm::Text>();
    t->setText(text);
    // The style from the same bytes: alignments, overflow, wrapping, size, spacing, faces, effects.
    hm::TextStyle s;
    s.horizontal = static_cast<hm::HorizontalAlign>(data[0] % 3);
    s.vertical = static_cast<hm::VerticalAlign>(data[1] % 3);
    s.overflow = static_cast<hm::TextOverflow>(data[2] % 3);
    s.wrap = data[3] & 1;
    s.fontSize = static_cast<float>(data[2] % 97);
    s.lineSpacing = static_cast<float>(data[1] % 5) * 0.5f;
    s.bold = data[0] & 2;
    s.italic = data[0] & 4;
    s.outlineWidth = static_cast<float>(data[1] & 3);
    s.shadowOffset = {static_cast<float>(data[3] & 7) - 3, 2};
    t->setStyle(s);
    renderer.draw(scene);
    return 0;
}
