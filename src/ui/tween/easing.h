// The easing curves of tweens: a progress t from 0 to 1 mapped to how far along the value is
// (0 at the start, 1 at the end; back and elastic curves reach past both ends on the way).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hm {

enum class Ease : std::int32_t {
    Linear = 0,
    QuadIn, QuadOut, QuadInOut,
    CubicIn, CubicOut, CubicInOut,
    SineIn, SineOut, SineInOut,
    BackIn, BackOut, BackInOut,
    ElasticIn, ElasticOut, ElasticInOut,
    BounceIn, BounceOut, BounceInOut,
};
inline constexpr std::int32_t kEaseCount = 19;

// t outside 0..1 is taken as the nearer end; a value that is not a number as 0.
float eased(Ease ease, float t);

// "linear", "quadIn", ... "bounceInOut".
std::optional<Ease> parseEase(std::string_view name);

}  // namespace hm
