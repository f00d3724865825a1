// Delivers the pointer input of a frame to the components of the scene.
//
// Delivery rules:
// - Pointer down goes to the node under the pointer (the hit) or, when that node has no
//   pointer-down handler, to the nearest node above it that has one; failing that, to the
//   nearest node with a click handler. That node is the pressed node.
// - Pointer up goes to the pressed node, wherever the pointer is released.
// - Click goes to the pressed node only if the pointer is released over it (the nearest click
//   handler at the release point is the pressed node) and no drag took place.
// - A drag begins once the pointer has moved dragThreshold pixels away from where it went down,
//   on the nearest node from the hit up that handles drags. Each later move delivers a drag; the
//   release delivers the drag end after pointer up.
// On one node, every component that handles the event receives it, in the order they were
// added. A handler that throws is logged; the others still run.
// - A press selects the nearest node from the hit up that takes typed text (or none); typed
//   text, backspace and submit go to the components of the selected node.
#pragma once

#include "platform/core/object.h"
#include "platform/input/input.h"
#include "platform/input/pointer_events.h"

namespace hm {

class Scene;
class Node;

class PointerEventSystem {
public:
    void process(Scene& scene, const std::vector<Input::Raw>& events);

    bool pressed() const { return pressed_; }
    bool dragging() const { return dragging_; }
    Node* pressedNode() const { return pressTarget_.get(); }
    Node* selectedNode() const { return selected_.get(); }
    void select(Node* node);
    // The node under the pointer as of the last pointer event (none: the pointer is over no UI).
    Node* hoveredNode() const { return hovered_.get(); }

private:
    void press(Scene& scene, Vec2 p);
    void move(Scene& scene, Vec2 p);
    void release(Scene& scene, Vec2 p);
    PointerEvent makeEvent(Scene& scene, PointerEventKind kind, Vec2 p);

    bool pressed_ = false;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    Vec2 pressPos_{}, lastPos_{};
    Ref<Node> pressTarget_;
    Ref<Node> dragTarget_;
    Ref<Node> selected_;
    Ref<Node> hovered_;
    void typed(const Input::Raw& raw);
};

}  // namespace hm
