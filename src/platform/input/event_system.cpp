/*
 * Turns a frame's raw input into calls on handler components. For pointer input a hit test finds
 * the node under the pointer, and the search climbs its parents to the nearest node with a fitting
 * handler. A press fixes the press and drag targets until the release, while hover keeps its own
 * path from the hit node to the top of the scene. Typed text goes to the node that the last press
 * selected.
 */
#include "platform/input/event_system.h"

#include <cmath>
#include <exception>

#include "platform/input/hit_test.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"

namespace hm {

namespace {

// Implementing the interface is not enough: the component must also accept this kind of event
// through handlesPointer().
template <class H>
bool nodeHandles(const Node& n, PointerEventKind kind) {
    for (auto& c : n.components())
        if (auto* h = dynamic_cast<H*>(c.get()); h && c->alive() && h->handlesPointer(kind)) return true;
    return false;
}

template <class H>
Node* nearestHandler(Node* from, PointerEventKind kind) {
    for (Node* n = from; n; n = n->parent())
        if (nodeHandles<H>(*n, kind)) return n;
    return nullptr;
}

// One of the three drag interfaces is enough to become the target. All drag events then go to that
// node, and deliver() skips the ones it does not take.
Node* nearestDragHandler(Node* from) {
    for (Node* n = from; n; n = n->parent())
        if (nodeHandles<BeginDragHandler>(*n, PointerEventKind::BeginDrag) ||
            nodeHandles<DragHandler>(*n, PointerEventKind::Drag) ||
            nodeHandles<EndDragHandler>(*n, PointerEventKind::EndDrag))
            return n;
    return nullptr;
}

// Calls every fitting component of this one node; the event does not climb further. An exception
// is logged, so the remaining components and the caller's own state changes still follow.
template <class H>
void deliver(Node* target, PointerEvent& e, void (H::*fn)(PointerEvent&)) {
    if (!target) return;
    auto comps = target->components();  // handlers may add components
    for (auto& c : comps) {
        auto* h = dynamic_cast<H*>(c.get());
        // A component whose destruction was only asked for still counts as alive and gets the
        // event.
        if (!h || !c->alive() || !h->handlesPointer(e.kind)) continue;
        try {
            (h->*fn)(e);
        } catch (const std::exception& ex) {
            Log::error("pointer handler of " + typeNameOf(*c) + " failed: " + ex.what());
        } catch (...) {
            Log::error("pointer handler of " + typeNameOf(*c) + " failed");
        }
    }
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void PointerEventSystem::process(Scene& scene, const std::vector<Input::Raw>& events) {
    bool scrolled = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Input::Raw& e = events[i];
        switch (e.kind) {
            case Input::RawKind::PointerPress:
                // Hover comes first, so a node is entered before it is pressed.
                hover(scene, e.position);
                press(scene, e.position);
                break;
            case Input::RawKind::PointerMove: {
                // A window sends many moves a frame; for hover only where the pointer ends up
                // matters, and each look costs a walk of the scene. A drag takes every move.
                bool last = i + 1 == events.size() || events[i + 1].kind != Input::RawKind::PointerMove;
                if (last) hover(scene, e.position);
                move(scene, e.position);
                break;
            }
            case Input::RawKind::PointerRelease:
                hover(scene, e.position);
                release(scene, e.position);
                break;
            case Input::RawKind::PointerLeave: leave(scene); break;
            case Input::RawKind::Wheel:
                // Before the first hover, or after the pointer has left, there is no position to
                // scroll at.
                if (pointerKnown_) {
                    scroll(scene, e.notches);
                    scrolled = true;
                }
                break;
            case Input::RawKind::Text:
            case Input::RawKind::Backspace:
            case Input::RawKind::Submit: typed(e); break;
            default: break;
        }
    }
    // A still pointer: what lies under it changes when nodes come and go or content scrolls.
    if (pointerKnown_ && (scrolled || scene.changeEpoch() != hoverEpoch_)) hover(scene, pointerPos_);
}

void PointerEventSystem::hover(Scene& scene, Vec2 p) {
    // Taken before the handlers run: what they change is looked at in the next frame.
    hoverEpoch_ = scene.changeEpoch();
    Node* hit = hitTest(scene, p, scene.input().camera());
    std::vector<Ref<Node>> path;
    // The hit node comes first, the top of the scene last. No hit leaves the path empty, so every
    // node hovered so far is exited.
    for (Node* n = hit; n; n = n->parent()) path.emplace_back(n);
    hovered_ = hit;
    changeHover(scene, std::move(path), p);
    // Set only after changeHover(), which takes its delta from the old position and uses zero
    // while that was unknown.
    pointerKnown_ = true;
    pointerPos_ = p;
}

// Exits the whole hover path at the last known position. A press or drag in progress is left as it
// is.
void PointerEventSystem::leave(Scene& scene) {
    hovered_.reset();
    changeHover(scene, {}, pointerPos_);
    pointerKnown_ = false;
}

void PointerEventSystem::changeHover(Scene& scene, std::vector<Ref<Node>> path, Vec2 p) {
    // Both paths end at the top of the scene: what they share is a common tail.
    std::size_t oldKeep = hoverPath_.size(), newKeep = path.size();
    // Compares from the top down. With the old path C, B, A and the new one D, B, A, both counts
    // stop at 1: C is exited and D entered. A destroyed node reads as null and ends the shared
    // part.
    while (oldKeep > 0 && newKeep > 0 && hoverPath_[oldKeep - 1].get() &&
           hoverPath_[oldKeep - 1].get() == path[newKeep - 1].get()) {
        --oldKeep;
        --newKeep;
    }
    std::vector<Ref<Node>> left(hoverPath_.begin(), hoverPath_.begin() + static_cast<std::ptrdiff_t>(oldKeep));
    // In place before any handler runs: what a handler changes is measured against what the
    // pointer has been told.
    hoverPath_ = path;
    PointerEvent e;
    e.position = p;
    e.pressPosition = pressPos_;
    e.delta = pointerKnown_ ? p - pointerPos_ : Vec2{};
    e.pressed = pressTarget_;
    e.hit = path.empty() ? Ref<Node>() : path.front();
    e.pressCamera = scene.input().camera();
    e.dragging = dragging_;
    e.kind = PointerEventKind::PointerExit;
    // Exits run from the innermost node outwards, enters below from the outermost inwards.
    for (auto& n : left)
        if (Node* node = n.get()) deliver<PointerExitHandler>(node, e, &PointerExitHandler::onPointerExit);
    e.kind = PointerEventKind::PointerEnter;
    for (std::size_t i = newKeep; i-- > 0;)
        if (Node* node = path[i].get()) deliver<PointerEnterHandler>(node, e, &PointerEnterHandler::onPointerEnter);
}

void PointerEventSystem::scroll(Scene& scene, Vec2 notches) {
    if (!std::isfinite(notches.x) || !std::isfinite(notches.y) || (notches.x == 0 && notches.y == 0)) return;
    // Looked up anew, since handlers of earlier events may have changed what lies there.
    Node* hit = hitTest(scene, pointerPos_, scene.input().camera());
    Node* target = nearestHandler<ScrollHandler>(hit, PointerEventKind::Scroll);
    if (!target) return;
    PointerEvent e;
    e.kind = PointerEventKind::Scroll;
    e.position = pointerPos_;
    e.pressPosition = pressPos_;
    e.scrollDelta = notches;
    e.pressed = pressTarget_;
    e.hit = hit;
    e.pressCamera = scene.input().camera();
    e.dragging = dragging_;
    deliver<ScrollHandler>(target, e, &ScrollHandler::onScroll);
}

namespace {
// The components that accept text at this moment; a null or destroyed node has none.
std::vector<TextInputHandler*> textTakers(Node* n) {
    std::vector<TextInputHandler*> out;
    if (!n || !n->alive()) return out;
    for (auto& c : n->components())
        if (auto* t = dynamic_cast<TextInputHandler*>(c.get()); t && c->alive() && t->acceptsText()) out.push_back(t);
    return out;
}
}  // namespace

void PointerEventSystem::select(Node* node) {
    // Pressing the selected node again causes no second onSelect().
    if (node == selected_.get()) return;
    for (auto* t : textTakers(selected_.get())) t->onDeselect();
    selected_ = node;
    for (auto* t : textTakers(node)) t->onSelect();
}

void PointerEventSystem::typed(const Input::Raw& raw) {
    Node* n = selected_.get();
    // A hidden node stays selected but receives no input until it is active again.
    if (!n || !n->activeInHierarchy()) return;
    for (auto* t : textTakers(n)) {
        try {
            if (raw.kind == Input::RawKind::Text)
                t->onTextInput(raw.text);
            else if (raw.kind == Input::RawKind::Backspace)
                t->onBackspace();
            else
                t->onSubmit();
        } catch (const std::exception& ex) {
            Log::error(std::string("text input handler failed: ") + ex.what());
        }
    }
    // Pressing the same node after a submit selects it afresh, with a new onSelect().
    if (raw.kind == Input::RawKind::Submit) selected_.reset();
}

PointerEvent PointerEventSystem::makeEvent(Scene& scene, PointerEventKind kind, Vec2 p) {
    PointerEvent e;
    e.kind = kind;
    e.position = p;
    e.pressPosition = pressPos_;
    // Measured from lastPos_, so callers must move that on only after their events are built.
    e.delta = p - lastPos_;
    e.pressed = pressTarget_;
    e.hit = hitTest(scene, p, scene.input().camera());
    hovered_ = e.hit;
    e.pressCamera = scene.input().camera();
    e.dragging = dragging_;
    return e;
}

void PointerEventSystem::press(Scene& scene, Vec2 p) {
    if (pressed_) release(scene, lastPos_);  // a press without a release: close the old one
    pressed_ = true;
    dragging_ = false;
    eligibleForClick_ = true;
    // Setting both makes the delta of the press zero and starts the drag distance here.
    pressPos_ = lastPos_ = p;
    Node* hit = hitTest(scene, p, scene.input().camera());
    Node* target = nearestHandler<PointerDownHandler>(hit, PointerEventKind::PointerDown);
    // A click handler is looked for only when no ancestor takes the press itself, however near to
    // the hit it lies.
    if (!target) target = nearestHandler<PointerClickHandler>(hit, PointerEventKind::PointerClick);
    pressTarget_ = target;
    // Kept apart from the press target, so a button can take the press while the list around it
    // takes the drag.
    dragTarget_ = nearestDragHandler(hit);
    Node* taker = hit;
    while (taker && textTakers(taker).empty()) taker = taker->parent();
    // With no text taker on the way up this is null, which deselects the old node.
    select(taker);
    PointerEvent e = makeEvent(scene, PointerEventKind::PointerDown, p);
    deliver<PointerDownHandler>(pressTarget_.get(), e, &PointerDownHandler::onPointerDown);
}

void PointerEventSystem::move(Scene& scene, Vec2 p) {
    if (!pressed_) return;
    // With a threshold of 10, a press at (0, 0) and a move to (6, 8) start the drag, the distance
    // being exactly 10.
    if (!dragging_ && dragTarget_ && distance(p, pressPos_) >= scene.input().dragThreshold) {
        dragging_ = true;
        // Once a drag has begun, coming back to the start no longer makes a click.
        eligibleForClick_ = false;
        PointerEvent begin = makeEvent(scene, PointerEventKind::BeginDrag, p);
        deliver<BeginDragHandler>(dragTarget_.get(), begin, &BeginDragHandler::onBeginDrag);
    }
    // The move that begins a drag also delivers its first Drag, with the same delta.
    if (dragging_) {
        PointerEvent e = makeEvent(scene, PointerEventKind::Drag, p);
        deliver<DragHandler>(dragTarget_.get(), e, &DragHandler::onDrag);
    }
    lastPos_ = p;
}

void PointerEventSystem::release(Scene& scene, Vec2 p) {
    if (!pressed_) return;
    // A release elsewhere counts as a move first, so it can still begin a drag and rule out the
    // click.
    if (p != lastPos_) move(scene, p);
    PointerEvent up = makeEvent(scene, PointerEventKind::PointerUp, p);
    deliver<PointerUpHandler>(pressTarget_.get(), up, &PointerUpHandler::onPointerUp);
    if (eligibleForClick_ && pressTarget_) {
        Node* over = nearestHandler<PointerClickHandler>(up.hit.get(), PointerEventKind::PointerClick);
        // Pressing one button and releasing over another clicks neither.
        if (over && over == pressTarget_.get()) {
            PointerEvent click = makeEvent(scene, PointerEventKind::PointerClick, p);
            deliver<PointerClickHandler>(pressTarget_.get(), click, &PointerClickHandler::onPointerClick);
        }
    }
    if (dragging_) {
        PointerEvent end = makeEvent(scene, PointerEventKind::EndDrag, p);
        deliver<EndDragHandler>(dragTarget_.get(), end, &EndDragHandler::onEndDrag);
    }
    // Cleared last, so that the events above still carry the press target and the dragging state.
    pressed_ = false;
    dragging_ = false;
    eligibleForClick_ = false;
    pressTarget_.reset();
    dragTarget_.reset();
}

}  // namespace hm
