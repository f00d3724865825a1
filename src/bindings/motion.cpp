// Tweens for the script module, twin of managed/HostApi/Motion.cs: starting one on a node (with
// its completion handed over as a parameterless UI action), its delay, whether it runs, and
// cancelling it.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/node.h"
#include "scripthost/managed_action.h"
#include "ui/tween/tween.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

MonoObject* Tween_Start(std::int64_t node, std::int32_t property, float a, float b, float c, float d, float seconds,
                        std::int32_t ease, MonoObject* done) {
    Node* n = bindings::nodeOrRaise(node);
    if (!n) return nullptr;
    if (done && !bindings::requireConverter("UiAction")) return nullptr;
    TweenSettings s;
    s.property = static_cast<TweenProperty>(property);
    s.to = {a, b, c, d};
    s.duration = seconds;
    s.ease = static_cast<Ease>(ease);
    std::string whyNot;
    Tween* t = Tween::start(*n, s, &whyNot);
    if (!t) {
        raiseIntoScript("ArgumentException", "cannot start the tween: " + whyNot);
        return nullptr;
    }
    if (done) t->setOnComplete(managedAction(dom(), done));
    return wrapHost(dom(), t);
}
float Tween_GetDelay(std::int64_t h) {
    auto* t = hostAs<Tween>(h);
    return t ? t->settings().delay : 0;
}
void Tween_SetDelay(std::int64_t h, float seconds) {
    if (auto* t = bindings::componentOrRaise<Tween>(h, "tween")) t->setDelay(seconds);
}
MonoBoolean Tween_IsRunning(std::int64_t h) {
    auto* t = hostAs<Tween>(h);
    return t && t->running();
}
float Tween_GetElapsed(std::int64_t h) {
    auto* t = hostAs<Tween>(h);
    return t ? t->elapsed() : 0;
}
// A tween that has finished (or whose node is gone) has nothing left to cancel.
void Tween_CancelHandle(std::int64_t h, MonoBoolean jumpToEnd) {
    if (auto* t = hostAs<Tween>(h)) t->cancel(jumpToEnd);
}

}  // namespace

void installMotionBindings() {
    bind<Tween_Start>("Tween::Start");
    bind<Tween_GetDelay>("Tween::GetDelay");
    bind<Tween_SetDelay>("Tween::SetDelay");
    bind<Tween_IsRunning>("Tween::IsRunning");
    bind<Tween_GetElapsed>("Tween::GetElapsed");
    bind<Tween_CancelHandle>("Tween::CancelHandle");
}

}  // namespace hm
