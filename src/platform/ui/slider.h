// A slider: a value between a minimum and a maximum, set by pressing or dragging along the
// node's rectangle (left to right, or bottom to top when vertical). Whole-number sliders round.
// Listeners are told each change; a fill image, when set, shows the normalized value.
#pragma once

#include <functional>
#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"
#include "platform/ui/image.h"

namespace hm {

class Slider : public Component, public PointerDownHandler, public DragHandler, public BeginDragHandler {
public:
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void setRange(float min, float max);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool on);
    bool vertical = false;
    bool interactable = true;

    float value() const { return value_; }
    // Clamped to the range (and rounded for whole numbers); listeners run when it changes and
    // notify is set.
    void setValue(float v, bool notify = true);
    float normalizedValue() const;
    void setNormalizedValue(float t, bool notify = true);

    Image* fill() const { return fill_.get(); }
    void setFill(Image* fill);

    void addListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }

    void onPointerDown(PointerEvent& e) override { follow(e); }
    void onBeginDrag(PointerEvent&) override {}
    void onDrag(PointerEvent& e) override { follow(e); }

private:
    void follow(const PointerEvent& e);
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    Ref<Image> fill_;
    std::vector<std::function<void(float)>> listeners_;
};

// Where a screen point falls along a node's rectangle, 0 at its left (bottom) edge and 1 at its
// right (top) edge, clamped; none when the point is not on the node's plane.
float alongRect(const Node& node, Vec2 screen, const Camera* camera, bool vertical, bool* onPlane = nullptr);

}  // namespace hm
