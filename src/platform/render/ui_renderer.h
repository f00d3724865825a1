// Draws the UI of a scene onto a draw target: every active node in drawing order (a node before
// its children, children in their order), and on each node its drawn elements in the order they
// were added: images (picture, colour, fill amount from the left, or from the bottom for a
// vertical slider's fill, material), raw images and
// texts (with their style: alignment, wrapping and overflow, size, shadow and outline), placed on screen as the node's position, rotation, scale, size and pivot place them. A
// node with a rectangle mask (a scroll view's viewport) shows its descendants only inside it.
// The canvas's reference size is fitted onto the target (see ViewMapping).
#pragma once

#include <SDL_rect.h>

#include <memory>
#include <string>

#include "platform/render/draw_target.h"
#include "platform/render/element_look.h"
#include "platform/render/picture_cache.h"
#include "platform/render/text_painter.h"
#include "platform/ui/view_mapping.h"

namespace hm {

class Scene;
class Node;
class Image;
class RawImage;
class Text;

class UiRenderer {
public:
    // While it exists, the layout pass measures texts with this renderer's font (one pixel per
    // screen unit).
    explicit UiRenderer(DrawTarget& target, std::string fontFile = defaultUiFont());
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Clears the target and draws the scene as it stands.
    void draw(const Scene& scene);

    // The mapping of the frame drawn last (for turning window positions into screen points).
    const ViewMapping& mapping() const { return mapping_; }
    std::size_t elementsDrawn() const { return elementsDrawn_; }

    DrawColor background{0, 0, 0, 255};

private:
    struct Quad {
        float x0, y0, x1, y1;  // in the node's own rectangle space
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    };
    // Draws the node's own elements. Returns whether its children are to be drawn; masked says
    // whether a mask on it set the clip, outer and hadClip what to put back after its children.
    bool drawOwnElements(const Node& node, bool& masked, bool& hadClip, SDL_Rect& outer);
    // The subtree of one node at the top of the scene, walked with a stack of its own.
    void drawTree(const Node& top);
    void drawImage(const Node& node, const Image& image, bool disabled);
    void drawRawImage(const Node& node, const RawImage& image, bool disabled);
    void drawText(const Node& node, const Text& text, bool disabled);
    void drawQuad(const Node& node, const Quad& q, DrawColor color, SDL_Texture* texture);
    float pixelsPerUnit(const Node& node) const;
    SDL_Rect screenBounds(const Node& node) const;

    DrawTarget& target_;
    PictureCache pictures_;
    TextPainter texts_;
    std::shared_ptr<const TextMeasure> measure_;
    ViewMapping mapping_;
    std::size_t elementsDrawn_ = 0;
};

}  // namespace hm
