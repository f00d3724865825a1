// Pointer events as components receive them: the event data and one handler interface per
// kind. A component receives an event kind by implementing its interface; all such components
// of the target node receive it, in the order they were added to the node. Hover (enter, exit)
// and the scroll wheel come without a press.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace hm {

class Node;

// Script code numbers the kinds in this order: new kinds go at the end.
enum class PointerEventKind { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag, PointerEnter, PointerExit, Scroll };

// A camera that turns screen points into rays. UI without a camera is drawn straight onto the
// screen: screen and world share x and y (pixels, y up) and rays run straight into the screen.
class Camera {
public:
    virtual ~Camera() = default;
    virtual Ray screenPointToRay(Vec2 screen) const = 0;
};

struct PointerEvent {
    PointerEventKind kind = PointerEventKind::PointerDown;
    Vec2 position;              // where the pointer is now
    Vec2 pressPosition;         // where it went down
    Vec2 delta;                 // movement since the previous pointer event
    Vec2 scrollDelta;           // wheel notches of a scroll: x to the right, y away from the user
    Ref<Node> pressed;          // the node that received the pointer down
    Ref<Node> hit;              // the topmost node that catches hits under `position`
    const Camera* pressCamera = nullptr;
    bool dragging = false;
};

// Each handler may also decline an event kind it implements (handlesPointer); the event then
// travels on to a node higher up.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool handlesPointer(PointerEventKind) const { return true; }
};

class PointerDownHandler : public virtual PointerHandler {
public:
    virtual void onPointerDown(PointerEvent& e) = 0;
};
class PointerUpHandler : public virtual PointerHandler {
public:
    virtual void onPointerUp(PointerEvent& e) = 0;
};
class PointerClickHandler : public virtual PointerHandler {
public:
    virtual void onPointerClick(PointerEvent& e) = 0;
};
class BeginDragHandler : public virtual PointerHandler {
public:
    virtual void onBeginDrag(PointerEvent& e) = 0;
};
class DragHandler : public virtual PointerHandler {
public:
    virtual void onDrag(PointerEvent& e) = 0;
};
class EndDragHandler : public virtual PointerHandler {
public:
    virtual void onEndDrag(PointerEvent& e) = 0;
};

// Hover: the pointer came over the node (its rectangle or a descendant's that catches hits), or
// left it. Each node the pointer enters or leaves is told, not only the nearest handler.
class PointerEnterHandler : public virtual PointerHandler {
public:
    virtual void onPointerEnter(PointerEvent& e) = 0;
};
class PointerExitHandler : public virtual PointerHandler {
public:
    virtual void onPointerExit(PointerEvent& e) = 0;
};
// The scroll wheel turned over the node (scrollDelta holds the notches).
class ScrollHandler : public virtual PointerHandler {
public:
    virtual void onScroll(PointerEvent& e) = 0;
};

// A component that takes typed text once a press has selected its node (an input field). The
// press on another node deselects it.
class TextInputHandler {
public:
    virtual ~TextInputHandler() = default;
    virtual bool acceptsText() const { return true; }
    virtual void onSelect() {}
    virtual void onDeselect() {}
    virtual void onTextInput(const std::string& typed) = 0;
    virtual void onBackspace() {}
    virtual void onSubmit() {}
};

}  // namespace hm
