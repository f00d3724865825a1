// A scrollbar: a position between 0 and 1 and the handle's share of the track (size), set by
// pressing or dragging along the node's rectangle. A scroll view keeps the two in step with its
// content; listeners are told each change of the position.
#pragma once

#include <functional>
#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"

namespace hm {

class Scrollbar : public Component, public PointerDownHandler, public DragHandler, public BeginDragHandler {
public:
    bool vertical = false;
    bool interactable = true;

    float value() const { return value_; }
    void setValue(float v, bool notify = true);
    float size() const { return size_; }
    void setSize(float s);

    void addListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }

    void onPointerDown(PointerEvent& e) override { follow(e); }
    void onBeginDrag(PointerEvent&) override {}
    void onDrag(PointerEvent& e) override { follow(e); }

private:
    void follow(const PointerEvent& e);
    float value_ = 0, size_ = 0.2f;
    std::vector<std::function<void(float)>> listeners_;
};

}  // namespace hm
