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
// - Hover: the pointer is over the hit and over each of its ancestors. When the pointer moves
//   (pressed or not), the nodes it is no longer over are told exit, the deepest first, then the
//   nodes it is newly over are told enter, the outermost first. A node that stays under the
//   pointer hears nothing: from a child to its parent only the child exits, from a parent into
//   its child only the child enters, and between two siblings the one exits and the other enters
//   while their parent hears nothing. So a handler on a node hears of its whole area, children
//   included, as the other pointer events travel up to it. A still pointer is checked again in
//   the frame after the scene's tree changed (nodes added, removed, shown or hidden) or a wheel
//   turn, not after mere movement of nodes; leaving the view exits everything.
// - A wheel turn goes to the nearest node from the hit under the pointer up that handles
//   scrolling.
#pragma once

#include <cstdint>
#include <vector>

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
    void hover(Scene& scene, Vec2 p);
    void leave(Scene& scene);
    void scroll(Scene& scene, Vec2 notches);
    // Tells exit to the nodes of the present hover path not in `path`, enter to those of `path`
    // not in the present one; both run from the hit up to the top.
    void changeHover(Scene& scene, std::vector<Ref<Node>> path, Vec2 p);
    PointerEvent makeEvent(Scene& scene, PointerEventKind kind, Vec2 p);

    bool pressed_ = false;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    Vec2 pressPos_{}, lastPos_{};
    Ref<Node> pressTarget_;
    Ref<Node> dragTarget_;
    Ref<Node> selected_;
    Ref<Node> hovered_;
    bool pointerKnown_ = false;       // a move, press or release told where the pointer is
    Vec2 pointerPos_{};
    std::vector<Ref<Node>> hoverPath_;  // the hit and its ancestors, as the pointer last came over them
    std::uint64_t hoverEpoch_ = 0;    // the scene's change count at the last hover check
    void typed(const Input::Raw& raw);
};

}  // namespace hm
