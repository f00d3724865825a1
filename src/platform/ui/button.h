// A button: runs its click listeners when clicked while interactable. A button that is not
// interactable ignores clicks and shows its disabled look.
#pragma once

#include <functional>
#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"

namespace hm {

class Button : public Component, public PointerClickHandler {
public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    bool showsDisabledLook() const { return !interactable_; }

    void addClickListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllClickListeners() { listeners_.clear(); }
    std::size_t clickListenerCount() const { return listeners_.size(); }

    // Runs the listeners as a click would (nothing when not interactable).
    void click();

    void onPointerClick(PointerEvent&) override { click(); }

private:
    bool interactable_ = true;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace hm
