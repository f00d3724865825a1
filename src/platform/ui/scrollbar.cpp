/*
 * Turns a press or drag along the track into a clamped position and tells the listeners when it
 * changes, which is how a bar moves a scroll view.
 */
#include "platform/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/node.h"
#include "platform/ui/slider.h"

namespace hm {

void Scrollbar::setValue(float v, bool notify) {
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value_) return;
    value_ = v;
    if (!notify) return;
    auto listeners = listeners_;
    for (auto& l : listeners) l(value_);
}

void Scrollbar::setSize(float s) { size_ = std::isnan(s) ? 0 : std::clamp(s, 0.0f, 1.0f); }

void Scrollbar::follow(const PointerEvent& e) {
    if (!interactable || !node()) return;
    bool onPlane = false;
    float t = alongRect(*node(), e.position, e.pressCamera, vertical, &onPlane);
    if (!onPlane) return;
    // The handle's centre goes under the pointer; a full-size handle cannot move.
    float travel = 1 - size_;
    // With a size of 0.2 the travel is 0.8, so a pointer at 0.3 gives (0.3 - 0.1) / 0.8 = 0.25.
    setValue(travel > 0 ? (t - size_ / 2) / travel : 0);
}

}  // namespace hm
