/*
 * Computes easing curves as plain functions of progress. eased clamps its input and picks the
 * curve; the power, sine and back families are written in their in form, and outOf and inOut
 * mirror it to get the others. Elastic and bounce start from the out form instead. parseEase turns
 * a name into a curve by its place in a table.
 */
#include "ui/tween/easing.h"

#include <cmath>
#include <numbers>

namespace hm {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;

// Four parabolas joined end to end; each branch first shifts t to the middle of its own arc. For t
// = 0.5 the second branch gives t = -0.045 and a result of about 0.766.
float bounceOut(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
    if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
    return t -= 2.625f / d, n * t * t + 0.984375f;
}

float elasticOut(float t) {
    // The ends are returned exactly, since the formula would give about 1.0005 at t = 1.
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
}

// The in-out form of a curve given by its in form: the first half eases in, the second out.
template <class F>
float inOut(F in, float t) {
    // Both halves call the in form: quadIn at t = 0.75 gives 1 - 0.25 / 2 = 0.875.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float quadIn(float t) { return t * t; }
float cubicIn(float t) { return t * t * t; }
float sineIn(float t) { return 1 - std::cos(t * kPi / 2); }
// Dips below 0 before rising: about -0.088 at t = 0.5.
float backIn(float t) { return (kBack + 1) * t * t * t - kBack * t * t; }
float elasticIn(float t) { return 1 - elasticOut(1 - t); }
float bounceIn(float t) { return 1 - bounceOut(1 - t); }

template <class F>
float outOf(F in, float t) {
    return 1 - in(1 - t);
}

}  // namespace

float eased(Ease e, float t) {
    // NaN compares false with everything, so without isnan it would pass both clamps.
    if (std::isnan(t) || t < 0) t = 0;
    if (t > 1) t = 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::QuadIn: return quadIn(t);
        case Ease::QuadOut: return outOf(quadIn, t);
        case Ease::QuadInOut: return inOut(quadIn, t);
        case Ease::CubicIn: return cubicIn(t);
        case Ease::CubicOut: return outOf(cubicIn, t);
        case Ease::CubicInOut: return inOut(cubicIn, t);
        case Ease::SineIn: return sineIn(t);
        case Ease::SineOut: return outOf(sineIn, t);
        case Ease::SineInOut: return inOut(sineIn, t);
        case Ease::BackIn: return backIn(t);
        case Ease::BackOut: return outOf(backIn, t);
        case Ease::BackInOut: return inOut(backIn, t);
        case Ease::ElasticIn: return elasticIn(t);
        case Ease::ElasticOut: return elasticOut(t);
        case Ease::ElasticInOut: return inOut(elasticIn, t);
        case Ease::BounceIn: return bounceIn(t);
        case Ease::BounceOut: return bounceOut(t);
        case Ease::BounceInOut: return inOut(bounceIn, t);
    }
    return t;
}

std::optional<Ease> parseEase(std::string_view n) {
    // Entry i must name the enumerator with value i, because the index is cast straight to Ease.
    // The match is exact, including case.
    static constexpr std::string_view names[kEaseCount] = {
        "linear",    "quadIn",     "quadOut",      "quadInOut", "cubicIn",    "cubicOut",     "cubicInOut",
        "sineIn",    "sineOut",    "sineInOut",    "backIn",    "backOut",    "backInOut",    "elasticIn",
        "elasticOut", "elasticInOut", "bounceIn",  "bounceOut", "bounceInOut"};
    for (std::int32_t i = 0; i < kEaseCount; ++i)
        if (names[i] == n) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace hm
