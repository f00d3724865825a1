// A tween: a value of a scene node (its local position, scale or rotation, the colour or alpha
// of its drawn element, the fill amount of its image) carried from a start to an end over a
// time, along an easing curve, on the frame clock. A tween is a component of the node it moves:
// it advances in its node's per-frame hook, ends with the node, and destroys itself when it is
// done, after setting the end value and calling its completion. Starting a tween of a value that
// another tween of the node is moving ends that one (its completion does not run).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "ui/tween/easing.h"

namespace hm {

enum class TweenProperty : std::int32_t {
    Position = 0,    // local position (x, y, z)
    Scale = 1,       // local scale (x, y, z)
    Rotation = 2,    // to the local rotation of these Euler angles (degrees), the shorter way round
    RotationBy = 3,  // turned further by these Euler angles (degrees), as far as they say
    Color = 4,       // the colour (r, g, b, a) of the node's first drawn element
    Alpha = 5,       // that colour's alpha alone
    FillAmount = 6,  // the fill amount of the node's first image
};
inline constexpr std::int32_t kTweenPropertyCount = 7;

struct TweenSettings {
    TweenProperty property = TweenProperty::Position;
    std::array<float, 4> to{};
    std::optional<std::array<float, 4>> from;  // none: the value the node has when it starts
    float duration = 1;                          // seconds; 0 or less: ends in its first frame
    float delay = 0;                             // seconds before it starts moving
    Ease ease = Ease::Linear;
};

class Tween : public Component {
public:
    // Starts a tween on the node. Null, with the reason in whyNot, when the node lacks what the
    // property moves (a drawn element, an image) or the settings are out of range.
    static Tween* start(Node& node, const TweenSettings& settings, std::string* whyNot = nullptr);

    const TweenSettings& settings() const { return settings_; }
    void setDelay(float seconds);  // not a number or negative: none
    void setOnComplete(std::function<void()> done) { onComplete_ = std::move(done); }
    // Ends the tween now, leaving the value where it is, or setting the end value when asked; the
    // completion does not run. A finished or cancelled tween ignores it.
    void cancel(bool jumpToEnd = false);
    bool running() const { return !finished_ && alive(); }
    float elapsed() const { return elapsed_; }

protected:
    void onFrame() override;

private:
    // Sets the value at eased progress e (0: start, 1: end).
    void apply(float e);
    bool moves(TweenProperty p) const;

    TweenSettings settings_;
    std::array<float, 4> from_{};
    Quat fromRotation_;
    float elapsed_ = 0;
    bool finished_ = false;
    std::function<void()> onComplete_;
};

}  // namespace hm
