/*
 * Moves a content node within a viewport, driven by drags, the wheel, scrollbars, inertia and
 * direct calls. They all end in moveContentTo, which clamps the wanted position, writes it to the
 * node, then updates the bars and calls the listeners. Bounds are plain rectangles in the
 * viewport's space, y up, worked out from sizes, pivots and the content's scale. onBeginDrag
 * records where a drag started, and onDrag measures from there and leaves a velocity that onFrame
 * spends after the release when inertia is on.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/input/hit_test.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/ui/scrollbar.h"

namespace hm {

namespace {
// The rectangle of a node as seen in its parent's space (its scale counted, rotation not).
void rectIn(const Node& n, Vec3 position, Vec2& min, Vec2& max) {
    Vec2 size = n.size(), pivot = n.pivot();
    Vec3 s = n.localScale();
    min = {position.x - pivot.x * size.x * s.x, position.y - pivot.y * size.y * s.y};
    max = {position.x + (1 - pivot.x) * size.x * s.x, position.y + (1 - pivot.y) * size.y * s.y};
}
}  // namespace

Node* ScrollView::viewport() const { return viewport_ ? viewport_.get() : node(); }

// Takes the position as an argument so that a move can be tested before it is made. content_ must
// be set; the callers check it first.
ScrollView::Bounds ScrollView::contentBounds(Vec3 p) const {
    Bounds b;
    rectIn(*content_.get(), p, b.min, b.max);
    return b;
}

ScrollView::Bounds ScrollView::viewBounds() const {
    Node* v = viewport();
    Vec2 size = v->size(), pivot = v->pivot();
    return {{-pivot.x * size.x, -pivot.y * size.y}, {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y}};
}

// Works out the bounds the content would have at p and shifts p by the gap at an edge that has
// come inside the view. With a view from 0 to 100 and content 300 high whose top would be at 80, y
// grows by 20 and the tops meet. An axis on which the content fits is pinned, so it cannot be
// dragged that way.
Vec3 ScrollView::clamped(Vec3 p) const {
    if (movement != Movement::Clamped || !content_ || !viewport()) return p;
    Bounds c = contentBounds(p), v = viewBounds();
    // x: the left edges meet when the content is narrower than the viewport.
    float w = c.max.x - c.min.x, vw = v.max.x - v.min.x;
    if (w <= vw)
        p.x += v.min.x - c.min.x;
    else if (c.min.x > v.min.x)
        p.x += v.min.x - c.min.x;
    else if (c.max.x < v.max.x)
        p.x += v.max.x - c.max.x;
    // y: the top edges meet when the content is lower than the viewport.
    float h = c.max.y - c.min.y, vh = v.max.y - v.min.y;
    if (h <= vh)
        p.y += v.max.y - c.max.y;
    else if (c.max.y < v.max.y)
        p.y += v.max.y - c.max.y;
    else if (c.min.y > v.min.y)
        p.y += v.min.y - c.min.y;
    return p;
}

void ScrollView::clamp() {
    if (content_) moveContentTo(content_->localPosition());
}

Vec2 ScrollView::normalizedPosition() const {
    if (!content_ || !viewport()) return {};
    Bounds c = contentBounds(content_->localPosition()), v = viewBounds();
    auto axis = [](float cmin, float cmax, float vmin, float vmax) {
        // The room is how far the content can travel. Content 300 wide in a view of 100 has 200,
        // so a left edge 50 beyond the view's gives 50 / 200 = 0.25. Without room the position
        // reads 0, which also avoids a division by zero.
        float room = (cmax - cmin) - (vmax - vmin);
        return room > 0 ? (vmin - cmin) / room : 0.0f;
    };
    return {axis(c.min.x, c.max.x, v.min.x, v.max.x), axis(c.min.y, c.max.y, v.min.y, v.max.y)};
}

void ScrollView::setNormalizedPosition(Vec2 n) {
    if (!content_ || !viewport()) return;
    Vec3 p = content_->localPosition();
    Bounds c = contentBounds(p), v = viewBounds();
    float roomX = (c.max.x - c.min.x) - (v.max.x - v.min.x);
    float roomY = (c.max.y - c.min.y) - (v.max.y - v.min.y);
    // The inverse of normalizedPosition: finds where the content's low edge must lie and shifts by
    // the difference. A NaN, or an axis without room, leaves that axis where it is.
    if (roomX > 0 && !std::isnan(n.x)) p.x += (v.min.x - std::clamp(n.x, 0.0f, 1.0f) * roomX) - c.min.x;
    if (roomY > 0 && !std::isnan(n.y)) p.y += (v.min.y - std::clamp(n.y, 0.0f, 1.0f) * roomY) - c.min.y;
    moveContentTo(p);
}

void ScrollView::moveContentTo(Vec3 p) {
    Node* c = content_.get();
    if (!c) return;
    p = clamped(p);
    // Stopping here when nothing changes keeps listeners quiet for a drag against an edge, and
    // ends the recursion when a listener asks for the same position again.
    if (p == c->localPosition()) return;
    c->setLocalPosition(p);
    updateBars();
    Vec2 n = normalizedPosition();
    // Iterates over a copy, since a listener may add or remove listeners while it runs.
    auto listeners = listeners_;
    for (auto& l : listeners) l(n);
}

void ScrollView::setScrollbar(Scrollbar* bar, bool verticalBar) {
    (verticalBar ? vBar_ : hBar_) = bar;
    if (!bar) return;
    bar->vertical = verticalBar;
    Ref<ScrollView> self(this);
    bar->addListener([self, verticalBar](float v) {
        ScrollView* sv = self.get();
        if (!sv || sv->settingFromBar_) return;
        // Reads both axes and replaces just the bar's own, so moving one bar leaves the other axis
        // alone.
        Vec2 n = sv->normalizedPosition();
        (verticalBar ? n.y : n.x) = v;
        sv->setNormalizedPosition(n);
    });
    updateBars();
}

void ScrollView::updateBars() {
    if (!content_ || !viewport()) return;
    // Setting a bar's value calls its listeners, the one from setScrollbar among them. The flag
    // makes that one return, or the content would be moved again from a value it has just
    // produced.
    settingFromBar_ = true;
    Bounds c = contentBounds(content_->localPosition()), v = viewBounds();
    Vec2 n = normalizedPosition();
    if (auto* b = hBar_.get()) {
        float w = c.max.x - c.min.x;
        // The handle's share is the view over the content: 100 over 400 gives 0.25. Content
        // smaller than the view gives more than 1, which the bar clamps.
        b->setSize(w > 0 ? (v.max.x - v.min.x) / w : 1);
        b->setValue(n.x);
    }
    if (auto* b = vBar_.get()) {
        float h = c.max.y - c.min.y;
        b->setSize(h > 0 ? (v.max.y - v.min.y) / h : 1);
        b->setValue(n.y);
    }
    settingFromBar_ = false;
}

bool ScrollView::pointerInViewport(const PointerEvent& e, Vec2& out) const {
    Node* v = viewport();
    if (!v) return false;
    auto world = screenToPlane(*v, e.position, e.pressCamera);
    if (!world) return false;
    Vec3 local = v->inverseTransformPoint(*world);
    out = {local.x, local.y};
    return true;
}

void ScrollView::onBeginDrag(PointerEvent& e) {
    // The content follows from where the pointer went down, not from where the drag was
    // recognised, so it does not lag behind the pointer by the drag threshold.
    PointerEvent atPress = e;
    atPress.position = e.pressPosition;
    if (!content_ || !pointerInViewport(atPress, pointerStart_)) return;
    dragging_ = true;
    velocity_ = {};
    contentStart_ = content_->localPosition();
}

void ScrollView::onDrag(PointerEvent& e) {
    Vec2 now;
    if (!dragging_ || !content_ || !pointerInViewport(e, now)) return;
    Vec3 before = content_->localPosition();
    // Measured from the start of the drag rather than added up event by event, so after a pull
    // past an edge the content stays put until the pointer has come back as far.
    Vec3 p = contentStart_;
    if (horizontal) p.x += now.x - pointerStart_.x;
    if (vertical) p.y += now.y - pointerStart_.y;
    moveContentTo(p);
    float dt = scene() ? scene()->clock().deltaTime() : 0;
    // Uses the distance really moved, after clamping, so a drag held against an edge leaves no
    // speed for the glide.
    Vec3 moved = content_->localPosition() - before;
    if (dt > 0) velocity_ = {moved.x / dt, moved.y / dt};
}

void ScrollView::onEndDrag(PointerEvent&) {
    dragging_ = false;
    if (!inertia) velocity_ = {};
}

bool ScrollView::handlesPointer(PointerEventKind kind) const {
    if (kind != PointerEventKind::Scroll) return true;
    return content_ && (horizontal || vertical);
}

void ScrollView::onScroll(PointerEvent& e) {
    // During a drag the content follows the pointer alone.
    if (!content_ || dragging_ || !std::isfinite(scrollSensitivity)) return;
    Vec2 d = e.scrollDelta;
    // A view that scrolls one way takes the other wheel's notches too; down and right both lead
    // on, toward the content's far end.
    if (vertical && !horizontal) {
        // With d = (2, 0.5) in a vertical view, d.y becomes -2, and at a sensitivity of 50 the
        // content moves up by 100.
        if (std::fabs(d.x) > std::fabs(d.y)) d.y = -d.x;
        d.x = 0;
    } else if (horizontal && !vertical) {
        if (std::fabs(d.y) > std::fabs(d.x)) d.x = -d.y;
        d.y = 0;
    }
    // The wheel away from the user shows what lies above (the content moves down), to the right
    // what lies to the right (the content moves left).
    Vec3 p = content_->localPosition();
    p.x -= d.x * scrollSensitivity;
    p.y -= d.y * scrollSensitivity;
    // A notch ends a glide still under way, which would otherwise carry on from the new position.
    velocity_ = {};
    moveContentTo(p);
}

void ScrollView::onFrame() {
    if (dragging_ || !inertia || !content_ || (velocity_.x == 0 && velocity_.y == 0)) return;
    float dt = scene() ? scene()->clock().deltaTime() : 0;
    if (dt <= 0) return;
    Vec3 p = content_->localPosition();
    Vec3 want = {p.x + velocity_.x * dt, p.y + velocity_.y * dt, p.z};
    moveContentTo(want);
    Vec3 got = content_->localPosition();
    // Raising the rate to the frame's time makes the slowdown independent of the frame rate: two
    // frames of half a second keep the same share as one of a full second.
    float keep = std::pow(decelerationRate, dt);
    // A position other than the one asked for means the clamp stepped in, so that axis stops dead
    // while the other glides on. Speeds below 1 are then cut to 0, since the decay alone would
    // only creep toward it.
    velocity_ = {got.x == want.x ? velocity_.x * keep : 0, got.y == want.y ? velocity_.y * keep : 0};
    if (std::fabs(velocity_.x) < 1) velocity_.x = 0;
    if (std::fabs(velocity_.y) < 1) velocity_.y = 0;
}

}  // namespace hm
