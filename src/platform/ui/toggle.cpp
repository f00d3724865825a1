/*
 * Keeps a toggle's state, its mark node and its listeners in step, and lets a group hold its
 * toggles exclusive. A click or a caller ends in setIsOn, which has the group switch the others
 * off through their own setIsOn(false); that call does not go back to the group, so the exchange
 * ends there.
 */
#include "platform/ui/toggle.h"

#include <algorithm>

#include "platform/scene/node.h"

namespace hm {

void Toggle::setIsOn(bool on, bool notify) {
    // Comes before the early return, so a toggle that was already on when it joined a group still
    // switches the others off. Their listeners run before this toggle's state changes.
    if (on && group_) group_->notifyToggleOn(*this);
    if (on_ == on) return;
    on_ = on;
    showMark();
    if (!notify) return;
    auto listeners = listeners_;  // a listener may add listeners
    for (auto& l : listeners) l(on_);
}

void Toggle::setGroup(ToggleGroup* group) {
    if (group_.get() == group) return;
    if (auto* old = group_.get()) old->leave(*this);
    group_ = group;
    if (group) {
        group->join(*this);
        if (on_) group->notifyToggleOn(*this);
    }
}

void Toggle::setMark(Node* n) {
    mark_ = n;
    showMark();
}

void Toggle::showMark() {
    if (Node* m = mark_.get()) m->setActive(on_);
}

void Toggle::onPointerClick(PointerEvent&) {
    if (!interactable_) return;
    if (on_ && group_ && !group_->allowSwitchOff) return;  // the group keeps one on
    setIsOn(!on_);
}

void Toggle::onDestroy() {
    if (auto* g = group_.get()) g->leave(*this);
}

bool ToggleGroup::anyTogglesOn() const { return activeToggle() != nullptr; }

Toggle* ToggleGroup::activeToggle() const {
    for (auto& t : toggles_)
        if (t && t->isOn()) return t.get();
    return nullptr;
}

void ToggleGroup::notifyToggleOn(Toggle& on) {
    // Iterates a copy, because listeners run by setIsOn may make toggles join or leave.
    auto toggles = toggles_;
    for (auto& t : toggles)
        if (t && t.get() != &on && t->isOn()) t->setIsOn(false);
}

void ToggleGroup::switchAllOff() {
    auto toggles = toggles_;
    for (auto& t : toggles)
        if (t) t->setIsOn(false);
}

void ToggleGroup::join(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(&t)) == toggles_.end()) toggles_.push_back(&t);
}

void ToggleGroup::leave(Toggle& t) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.get() == &t; });
}

}  // namespace hm
