// A scroll view: a content node that the user drags inside a viewport (by default the scroll
// view's own node). Clamped movement keeps the viewport covered by the content as far as the
// content reaches (content smaller than the viewport stays at its top left); unrestricted
// movement lets it go anywhere. Inertia, off by default, lets the content glide on after a
// release and slow down. The normalized position runs from 0 (left, bottom) to 1 (right, top);
// listeners are told each move, and scrollbars follow it and can move it. The scroll wheel over
// the view moves the content by scrollSensitivity pixels a notch, clamped as a drag is.
#pragma once

#include <functional>
#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"

namespace hm {

class Scrollbar;

class ScrollView : public Component,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
public:
    enum class Movement { Unrestricted, Clamped };

    bool horizontal = true;
    bool vertical = true;
    Movement movement = Movement::Clamped;
    bool inertia = false;
    float decelerationRate = 0.135f;  // share of the speed kept after one second
    // Pixels (of the viewport's space) the content moves for one wheel notch: about half a row
    // of a list, so that a notch is seen to move but skips nothing.
    float scrollSensitivity = 50.0f;

    Node* content() const { return content_.get(); }
    void setContent(Node* n) { content_ = n; }
    Node* viewport() const;  // its own node unless set
    void setViewport(Node* n) { viewport_ = n; }

    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    Vec2 velocity() const { return velocity_; }
    void stopMovement() { velocity_ = {}; }

    void setScrollbar(Scrollbar* bar, bool verticalBar);

    void addListener(std::function<void(Vec2)> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }

    // Puts the content back within bounds (after the content or the viewport changed size).
    void clamp();
    // Moves the content to a local position (held within bounds as the movement type says), as a
    // drag would: the scrollbars follow and the listeners are told.
    void setContentPosition(Vec3 localPosition) { moveContentTo(localPosition); }

    void onBeginDrag(PointerEvent& e) override;
    void onDrag(PointerEvent& e) override;
    void onEndDrag(PointerEvent& e) override;
    // A view that moves neither way, or has no content, lets the wheel travel on up the tree.
    bool handlesPointer(PointerEventKind kind) const override;
    void onScroll(PointerEvent& e) override;

protected:
    void onFrame() override;

private:
    struct Bounds {
        Vec2 min, max;
    };
    Bounds contentBounds(Vec3 contentPosition) const;  // in the viewport's space
    Bounds viewBounds() const;
    Vec3 clamped(Vec3 contentPosition) const;
    void moveContentTo(Vec3 p);
    bool pointerInViewport(const PointerEvent& e, Vec2& out) const;
    void updateBars();

    Ref<Node> content_, viewport_;
    Ref<Scrollbar> hBar_, vBar_;
    bool dragging_ = false;
    bool settingFromBar_ = false;
    Vec2 pointerStart_{};
    Vec3 contentStart_{};
    Vec2 velocity_{};
    std::vector<std::function<void(Vec2)>> listeners_;
};

}  // namespace hm
