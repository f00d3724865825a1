/*
 * Maps a pointer to a share of the node's rectangle and that share to a value in the slider's
 * range. Presses and drags go through follow and setNormalizedValue to setValue, which clamps,
 * rounds, updates the fill image and calls the listeners. alongRect stands apart from the class
 * because scrollbars use it too.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/input/hit_test.h"
#include "platform/scene/node.h"
#include "platform/ui/image.h"

namespace hm {

float alongRect(const Node& node, Vec2 screen, const Camera* camera, bool vertical, bool* onPlane) {
    auto world = screenToPlane(node, screen, camera);
    if (onPlane) *onPlane = world.has_value();
    if (!world) return 0;
    Vec3 local = node.inverseTransformPoint(*world);
    Vec2 size = node.size(), pivot = node.pivot();
    float extent = vertical ? size.y : size.x;
    if (extent <= 0) return 0;
    // The low edge lies the pivot's share below the origin: with a pivot of 0.5 and an extent of
    // 200 it is at -100, so a local 50 gives 150 / 200 = 0.75.
    float from = -(vertical ? pivot.y : pivot.x) * extent;
    float t = ((vertical ? local.y : local.x) - from) / extent;
    return std::clamp(t, 0.0f, 1.0f);
}

void Slider::setRange(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) return;
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    // Sets the value again so that it is brought into the new range, with listeners told if that
    // changes it.
    setValue(value_);
}

void Slider::setWholeNumbers(bool on) {
    whole_ = on;
    setValue(value_);
}

void Slider::setValue(float v, bool notify) {
    if (std::isnan(v)) v = min_;
    v = std::clamp(v, min_, max_);
    if (whole_) v = std::round(v);
    // Comes before the test for an unchanged value, because a new range moves the fill even when
    // the value stays.
    if (auto* f = fill_.get()) f->setFillAmount(max_ > min_ ? (v - min_) / (max_ - min_) : 0);
    if (v == value_) return;
    value_ = v;
    if (!notify) return;
    auto listeners = listeners_;
    for (auto& l : listeners) l(value_);
}

float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

void Slider::setNormalizedValue(float t, bool notify) { setValue(min_ + std::clamp(t, 0.0f, 1.0f) * (max_ - min_), notify); }

void Slider::setFill(Image* fill) {
    fill_ = fill;
    if (fill) fill->setFillAmount(normalizedValue());
}

void Slider::follow(const PointerEvent& e) {
    if (!interactable || !node()) return;
    bool onPlane = false;
    float t = alongRect(*node(), e.position, e.pressCamera, vertical, &onPlane);
    if (onPlane) setNormalizedValue(t);
}

}  // namespace hm
