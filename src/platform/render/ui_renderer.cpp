/*
 * Turns a scene's node trees into SDL draw calls, one frame per call of draw, which fixes the view
 * mapping first because all later steps place their corners through it. drawTree hands nodes to
 * drawOwnElements, which picks a drawing method by component type and narrows the SDL clip for
 * masks. Images, raw images and texts all end in drawQuad, which maps the corners to the surface
 * and issues the draw call. The clip is state of the SDL renderer, so the walk has to put it back
 * once a masked subtree is done.
 */
#include "platform/render/ui_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace hm {

namespace {

struct LocalRect {
    float x0, y0, x1, y1;
};

// The rectangle is relative to the pivot, which is the node's local origin, with y upwards: size
// 100 by 40 and pivot (0.5, 0) give x from -50 to 50 and y from 0 to 40.
LocalRect rectOf(const Node& n) {
    Vec2 s = n.size(), p = n.pivot();
    return {-p.x * s.x, -p.y * s.y, (1 - p.x) * s.x, (1 - p.y) * s.y};
}

// The fill image of a vertical slider (on the slider's node or below it) fills from the bottom.
bool fillsUpwards(const Node& n, const Image& img) {
    // The nearest slider decides, even if its answer is no; sliders further up are not asked.
    for (const Node* up = &n; up; up = up->parent())
        if (auto* s = up->getComponent<Slider>()) return s->vertical && s->fill() == &img;
    return false;
}

// A button that cannot be pressed dims the elements of its own node.
bool disabledButton(const Node& n) {
    auto* b = n.getComponent<Button>();
    return b && !b->interactable();
}

}  // namespace

// measure_ is taken from texts_, so texts_ has to stay declared before it in the class.
UiRenderer::UiRenderer(DrawTarget& target, std::string fontFile)
    : target_(target), pictures_(target.renderer()), texts_(target.renderer(), std::move(fontFile)), measure_(texts_.measure()) {
    setTextMeasure(measure_);
}

UiRenderer::~UiRenderer() {
    // Another renderer may have installed its own measure since, and that one must stay. The body
    // runs before texts_ is destroyed, so the global measure does not outlive the painter it opens
    // fonts through.
    if (&textMeasure() == measure_.get()) setTextMeasure(nullptr);
}

void UiRenderer::draw(const Scene& scene) {
    SDL_Renderer* r = target_.renderer();
    mapping_ = ViewMapping(canvasReferenceSize(scene), target_.size());
    elementsDrawn_ = 0;
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, background.r, background.g, background.b, background.a);
    SDL_RenderClear(r);
    // Quads without a texture are filled in the renderer's own blend mode; left at NONE, a
    // translucent colour would overwrite what is below it.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);  // textures are set to blend when made
    for (auto& root : scene.roots()) drawTree(*root);
    texts_.endFrame();
}

bool UiRenderer::drawOwnElements(const Node& n, bool& masked, bool& hadClip, SDL_Rect& outer) {
    if (!n.alive() || !n.activeSelf()) return false;
    bool disabled = disabledButton(n);
    for (auto& c : n.components()) {
        if (!c->alive()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get()))
            drawImage(n, *img, disabled);
        else if (auto* raw = dynamic_cast<const RawImage*>(c.get()))
            drawRawImage(n, *raw, disabled);
        else if (auto* txt = dynamic_cast<const Text*>(c.get()))
            drawText(n, *txt, disabled);
    }
    // A mask shows its descendants only inside its rectangle (its bounds on screen when turned).
    masked = n.getComponent<RectMask>() != nullptr;
    // The node's own elements are already drawn here, so its mask cuts only what its descendants
    // draw.
    hadClip = false;
    if (masked) {
        hadClip = SDL_RenderIsClipEnabled(target_.renderer());
        SDL_RenderGetClipRect(target_.renderer(), &outer);
        SDL_Rect mine = screenBounds(n);
        SDL_Rect clip = mine;
        // Nested masks narrow each other: an outer clip from 0 to 100 and a mask from 50 to 150
        // leave 50 to 100. Without an overlap the clip is made empty, and the return below happens
        // before SDL's clip is touched, so there is nothing to restore.
        if (hadClip && !SDL_IntersectRect(&outer, &mine, &clip)) clip = {0, 0, 0, 0};
        if (clip.w <= 0 || clip.h <= 0) return false;  // nothing of the subtree can show
        SDL_RenderSetClipRect(target_.renderer(), &clip);
    }
    return true;
}

void UiRenderer::drawTree(const Node& top) {
    // Script code decides how deep a tree is: the levels are kept here, not on the thread's stack.
    struct Level {
        const Node* node;
        bool masked;
        bool hadClip;
        SDL_Rect outer;
        std::size_t next;
    };
    std::vector<Level> levels;
    auto enter = [&](const Node& n) {
        Level level{&n, false, false, {}, 0};
        if (drawOwnElements(n, level.masked, level.hadClip, level.outer)) levels.push_back(level);
    };
    enter(top);
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next < level.node->childCount()) {
            // The index is advanced before enter, because enter may push onto the vector and leave
            // the reference level dangling. For the same reason the loop starts over afterwards
            // and fetches the top level anew.
            const Node* child = level.node->child(level.next++);
            enter(*child);
            continue;
        }
        // Reached when the children are done. A null rectangle switches clipping off, which is
        // right only if it was off before this mask.
        if (level.masked) SDL_RenderSetClipRect(target_.renderer(), level.hadClip ? &level.outer : nullptr);
        levels.pop_back();
    }
}

SDL_Rect UiRenderer::screenBounds(const Node& n) const {
    LocalRect r = rectOf(n);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (Vec2 c : {Vec2{r.x0, r.y0}, Vec2{r.x1, r.y0}, Vec2{r.x1, r.y1}, Vec2{r.x0, r.y1}}) {
        Vec3 w = n.transformPoint({c.x, c.y, 0});
        Vec2 p = mapping_.toSurface({w.x, w.y});
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    Vec2 size = target_.size();
    auto clampTo = [](float v, float hi) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, hi))); };
    // Clamping to the target gives a mask wholly off screen a zero width or height, which
    // drawOwnElements takes as nothing to show. On a target 800 wide, corners from -20 to 120.4
    // become x 0 and width 120.
    int x0 = clampTo(minX, size.x), x1 = clampTo(maxX, size.x), y0 = clampTo(minY, size.y), y1 = clampTo(maxY, size.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

void UiRenderer::drawImage(const Node& n, const Image& img, bool disabled) {
    float fill = img.fillAmount();
    if (fill <= 0) return;
    Shading shading = shadingOf(img.material().get());
    LocalRect r = rectOf(n);
    // The rectangle and the texture range shrink together, so the picture is uncovered and not
    // squeezed: a fill of 0.25 on a width of 200 draws 50 units with the left quarter of the
    // picture.
    Quad q{r.x0, r.y0, r.x0 + (r.x1 - r.x0) * fill, r.y1};
    q.u1 = fill;
    if (fill < 1 && fillsUpwards(n, img)) {  // the fill of a vertical slider grows from the bottom
        q = Quad{r.x0, r.y0, r.x1, r.y0 + (r.y1 - r.y0) * fill};
        // Texture rows run downwards, so the bottom quarter of the picture starts at v 0.75.
        q.v0 = 1 - fill;
    }
    // With a null texture drawQuad fills the rectangle with the plain colour.
    SDL_Texture* t = img.picture().empty() ? nullptr : pictures_.find(img.picture(), shading);
    drawQuad(n, q, drawColor(img.color(), shading, disabled), t);
}

void UiRenderer::drawRawImage(const Node& n, const RawImage& img, bool disabled) {
    Shading shading = shadingOf(img.material().get());
    LocalRect r = rectOf(n);
    SDL_Texture* t = img.texture().empty() ? nullptr : pictures_.find(img.texture(), shading);
    drawQuad(n, Quad{r.x0, r.y0, r.x1, r.y1}, drawColor(img.color(), shading, disabled), t);
}

void UiRenderer::drawText(const Node& n, const Text& txt, bool disabled) {
    if (txt.text().empty()) return;
    float ppu = pixelsPerUnit(n);
    LocalRect r = rectOf(n);
    const TextStyle& style = txt.style();
    TextPainter::Block b = texts_.layout(txt.text(), style, {r.x1 - r.x0, r.y1 - r.y0}, ppu);
    if (!b.texture) return;
    // The block placed in the rectangle as the alignment says; what reaches past the rectangle is
    // cut off.
    const float bw = b.width / ppu, bh = b.height / ppu;
    // Half the alignment's number is the share of the spare room put before the block: in a
    // rectangle 200 wide, a block of 80 with the value 1 starts 60 units in.
    const float fx = static_cast<float>(style.horizontal) * 0.5f, fy = static_cast<float>(style.vertical) * 0.5f;
    const float left = r.x0 + (r.x1 - r.x0 - bw) * fx;
    const float top = r.y1 - (r.y1 - r.y0 - bh) * fy;
    const Shading shading = shadingOf(txt.material().get());
    auto drawAt = [&](float dx, float dy, Color color) {
        float bx0 = left + dx, bx1 = bx0 + bw, by1 = top + dy, by0 = by1 - bh;
        Quad q{std::max(bx0, r.x0), std::max(by0, r.y0), std::min(bx1, r.x1), std::min(by1, r.y1)};
        if (q.x1 <= q.x0 || q.y1 <= q.y0) return;
        // The texture range follows the cut: a block 80 wide that starts 10 units left of the
        // rectangle begins at u 10 / 80 = 0.125.
        q.u0 = (q.x0 - bx0) / bw;
        q.u1 = (q.x1 - bx0) / bw;
        q.v0 = (by1 - q.y1) / bh;  // texture rows run downwards, local y upwards
        q.v1 = (by1 - q.y0) / bh;
        // Rounding must not reach past the picture: the software renderer reads what it is told.
        for (float* c : {&q.u0, &q.u1, &q.v0, &q.v1}) *c = std::clamp(*c, 0.0f, 1.0f);
        drawQuad(n, q, drawColor(color, shading, disabled), b.texture);
    };
    const Color main = txt.color();
    // Shadow and outline fade with the text: a shadow alpha of 0.8 under a text alpha of 0.5 is
    // drawn at 0.4.
    auto under = [&](Color c) { return Color{c.r, c.g, c.b, c.a * std::clamp(main.a, 0.0f, 1.0f)}; };
    if (style.shadowOffset.x != 0 || style.shadowOffset.y != 0) drawAt(style.shadowOffset.x, style.shadowOffset.y, under(style.shadowColor));
    if (style.outlineWidth > 0) {
        // The glyphs drawn around themselves in the outline's colour: eight copies at its width.
        const float d = style.outlineWidth;
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy)
                if (ox || oy) drawAt(d * static_cast<float>(ox), d * static_cast<float>(oy), under(style.outlineColor));
    }
    // Drawn last, so that the text lies on top of its shadow and outline.
    drawAt(0, 0, main);
}

// Measures one local unit along the node's y axis on the surface. Rotation does not change the
// length, but a node scaled differently in x and y gets its text rasterized for the y scale.
float UiRenderer::pixelsPerUnit(const Node& n) const {
    Vec3 a = n.transformPoint({0, 0, 0}), b = n.transformPoint({0, 1, 0});
    Vec2 pa = mapping_.toSurface({a.x, a.y}), pb = mapping_.toSurface({b.x, b.y});
    return std::hypot(pb.x - pa.x, pb.y - pa.y);
}

void UiRenderer::drawQuad(const Node& n, const Quad& q, DrawColor c, SDL_Texture* texture) {
    if (c.a == 0) return;
    // Corners run top left, top right, bottom right, bottom left in local space; v0 goes with the
    // upper edge y1, since v runs downwards.
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0};
    const float ys[4] = {q.y1, q.y1, q.y0, q.y0};
    const float us[4] = {q.u0, q.u1, q.u1, q.u0};
    const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec3 w = n.transformPoint({xs[i], ys[i], 0});
        Vec2 p = mapping_.toSurface({w.x, w.y});
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        v[i].position = {p.x, p.y};
        v[i].color = {c.r, c.g, c.b, c.a};
        v[i].tex_coord = {us[i], vs[i]};
    }
    SDL_Renderer* r = target_.renderer();
    // Counts quads and not components, so a text with a shadow and an outline can add up to ten.
    ++elementsDrawn_;
    // Upright and not mirrored (most of a UI): the renderer's rectangle paths are many times faster
    // in software than triangles.
    constexpr float eps = 0.01f;
    if (std::fabs(v[0].position.y - v[1].position.y) < eps && std::fabs(v[1].position.x - v[2].position.x) < eps &&
        std::fabs(v[2].position.y - v[3].position.y) < eps && std::fabs(v[3].position.x - v[0].position.x) < eps &&
        v[1].position.x > v[0].position.x && v[3].position.y > v[0].position.y) {
        SDL_FRect dst{v[0].position.x, v[0].position.y, v[1].position.x - v[0].position.x,
                      v[3].position.y - v[0].position.y};
        if (!texture) {
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(r, &dst);
            return;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // Both edges are rounded to whole texels and the size is their difference: u from 0 to
        // 0.25 on a texture 64 wide copies columns 0 to 16. A sliver that rounds to nothing is
        // dropped below.
        SDL_Rect src{static_cast<int>(std::lround(q.u0 * tw)), static_cast<int>(std::lround(q.v0 * th)), 0, 0};
        src.w = static_cast<int>(std::lround(q.u1 * tw)) - src.x;
        src.h = static_cast<int>(std::lround(q.v1 * th)) - src.y;
        if (src.w <= 0 || src.h <= 0) return;
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_RenderCopyF(r, texture, &src, &dst);
        return;
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    if (texture) {
        // The vertices carry the colour on this path, so the tint that a rectangle copy may have
        // left on the shared texture is set back to neutral.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    SDL_RenderGeometry(r, texture, v, 4, indices, 6);
}

}  // namespace hm
