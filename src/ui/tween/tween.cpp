/*
 * Starts tweens and moves them forward frame by frame. start checks its input before it changes
 * anything, cancels a running tween on the same channel, then adds the new component and records
 * the start value. onFrame adds up frame time, waits out the delay and passes eased progress to
 * apply, which writes to the node. finished_ is set by onFrame or cancel, whichever ends the
 * tween, and stops both from acting again.
 */
#include "ui/tween/tween.h"

#include <cmath>
#include <string>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"

namespace hm {

namespace {

// The channel a property writes: a rotation tween and a turn write the same one, as do a colour
// and an alpha tween.
int channelOf(TweenProperty p) {
    switch (p) {
        case TweenProperty::Position: return 0;
        case TweenProperty::Scale: return 1;
        case TweenProperty::Rotation:
        case TweenProperty::RotationBy: return 2;
        case TweenProperty::Color:
        case TweenProperty::Alpha: return 3;
        case TweenProperty::FillAmount: return 4;
    }
    return -1;
}

Quat slerp(Quat a, Quat b, float t) {
    float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // A quaternion and its negative are the same rotation; flipping b picks the shorter arc.
    if (dot < 0) b = {-b.w, -b.x, -b.y, -b.z}, dot = -dot;
    // For nearly equal rotations sin(theta) nears 0 and the division below breaks down, so a
    // straight blend is used. This also keeps a dot rounded above 1 away from acos.
    if (dot > 0.9995f) {
        Quat q{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        return q.normalized();
    }
    float theta = std::acos(dot), s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z}.normalized();
}

bool finite(const std::array<float, 4>& v) {
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

bool Tween::moves(TweenProperty p) const { return running() && channelOf(settings_.property) == channelOf(p); }

Tween* Tween::start(Node& node, const TweenSettings& in, std::string* whyNot) {
    auto refuse = [&](const char* why) -> Tween* {
        if (whyNot) *whyNot = why;
        return nullptr;
    };
    auto p = static_cast<std::int32_t>(in.property);
    if (p < 0 || p >= kTweenPropertyCount) return refuse("no such tween property");
    auto e = static_cast<std::int32_t>(in.ease);
    if (e < 0 || e >= kEaseCount) return refuse("no such easing");
    // All four slots are checked, even those the property does not use.
    if (!finite(in.to) || (in.from && !finite(*in.from))) return refuse("a tween's values must be finite numbers");
    if (!node.alive()) return refuse("the scene node is destroyed");
    auto* graphic = node.getComponent<Graphic>();
    auto* image = node.getComponent<Image>();
    if ((in.property == TweenProperty::Color || in.property == TweenProperty::Alpha) && !graphic)
        return refuse("the scene node has no drawn element (text or image) to colour");
    if (in.property == TweenProperty::FillAmount && !image) return refuse("the scene node has no image to fill");

    // This comes after the checks, so a refused start leaves the running tween alone, and before
    // addComponent, so the new tween is not in the list. The value stays where the old tween left
    // it: cancelled at 4 on the way to 10, the new one starts from 4.
    for (Tween* earlier : node.getComponents<Tween>())
        if (earlier->moves(in.property)) earlier->cancel(false);

    auto* t = node.addComponent<Tween>();
    t->settings_ = in;
    t->settings_.duration = std::isfinite(in.duration) && in.duration > 0 ? in.duration : 0;
    t->settings_.delay = std::isfinite(in.delay) && in.delay > 0 ? in.delay : 0;
    // The start is captured now, not when the delay runs out.
    Vec3 pos = node.localPosition(), scale = node.localScale();
    Color c = graphic ? graphic->color() : Color{};
    switch (in.property) {
        case TweenProperty::Position: t->from_ = {pos.x, pos.y, pos.z, 0}; break;
        case TweenProperty::Scale: t->from_ = {scale.x, scale.y, scale.z, 0}; break;
        case TweenProperty::Rotation:
        case TweenProperty::RotationBy: t->from_ = {0, 0, 0, 0}; break;
        case TweenProperty::Color:
        case TweenProperty::Alpha: t->from_ = {c.r, c.g, c.b, c.a}; break;
        case TweenProperty::FillAmount: t->from_ = {image->fillAmount(), 0, 0, 0}; break;
    }
    t->fromRotation_ = node.localRotation();
    // An alpha start comes in slot 0 but is kept in slot 3, beside the colour. RotationBy ignores
    // a given start and turns from the current rotation.
    if (in.from) {
        if (in.property == TweenProperty::Rotation)
            t->fromRotation_ = Quat::euler((*in.from)[0], (*in.from)[1], (*in.from)[2]);
        else if (in.property == TweenProperty::Alpha)
            t->from_[3] = (*in.from)[0];
        else if (in.property != TweenProperty::RotationBy)
            t->from_ = *in.from;
        t->apply(0);  // no frame shows the old value once the tween says where it starts
    }
    return t;
}

void Tween::apply(float e) {
    Node* n = node();
    if (!n || !n->alive()) return;
    // e may lie outside 0..1 on back and elastic curves: from 0 to 10, e = 1.1 gives 11.
    auto lerp = [&](int i) { return from_[static_cast<std::size_t>(i)] + (settings_.to[static_cast<std::size_t>(i)] - from_[static_cast<std::size_t>(i)]) * e; };
    const auto& to = settings_.to;
    switch (settings_.property) {
        case TweenProperty::Position: n->setLocalPosition({lerp(0), lerp(1), lerp(2)}); break;
        case TweenProperty::Scale: n->setLocalScale({lerp(0), lerp(1), lerp(2)}); break;
        case TweenProperty::Rotation: n->setLocalRotation(slerp(fromRotation_, Quat::euler(to[0], to[1], to[2]), e)); break;
        case TweenProperty::RotationBy:
            // The angles are scaled instead of using slerp, which would lose full turns: 720
            // degrees at e = 0.25 is a half turn.
            n->setLocalRotation(fromRotation_ * Quat::euler(to[0] * e, to[1] * e, to[2] * e));
            break;
        case TweenProperty::Color:
            if (auto* g = n->getComponent<Graphic>()) g->setColor({lerp(0), lerp(1), lerp(2), lerp(3)});
            break;
        case TweenProperty::Alpha:
            if (auto* g = n->getComponent<Graphic>()) {
                // The colour is read afresh, so changes others make to r, g and b during the tween
                // survive.
                Color c = g->color();
                c.a = from_[3] + (to[0] - from_[3]) * e;
                g->setColor(c);
            }
            break;
        case TweenProperty::FillAmount:
            if (auto* i = n->getComponent<Image>()) i->setFillAmount(lerp(0));
            break;
    }
}

void Tween::onFrame() {
    if (finished_) return;
    Scene* s = scene();
    elapsed_ += s ? s->clock().deltaTime() : 0;
    float moving = elapsed_ - settings_.delay;
    if (moving < 0) return;
    // With delay 1, duration 2 and elapsed 1.5, t is 0.25. A zero duration goes straight to the
    // end without dividing.
    float t = settings_.duration > 0 ? moving / settings_.duration : 1;
    if (t < 1) {
        apply(eased(settings_.ease, t));
        return;
    }
    apply(1);
    // The tween is marked finished before the callback runs, so a callback that starts another
    // tween of this value does not cancel this one. The callback is moved to a local, and no
    // member is touched after it.
    finished_ = true;
    destroy();
    if (auto done = std::move(onComplete_)) done();
}

// onFrame reads the delay each frame, so changing it in mid-run shifts the progress too.
void Tween::setDelay(float seconds) { settings_.delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

void Tween::cancel(bool jumpToEnd) {
    if (finished_) return;
    finished_ = true;
    if (jumpToEnd) apply(1);
    onComplete_ = nullptr;
    destroy();
}

}  // namespace hm
