// A toggle: an on/off element switched by a click, with listeners told the new state and a
// mark node shown while it is on. Toggles of one toggle group exclude each other: switching one
// on switches the others off, and unless the group allows it, the one that is on cannot be
// switched off by a click.
#pragma once

#include <functional>
#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"

namespace hm {

class ToggleGroup;

class Toggle : public Component, public PointerClickHandler {
public:
    bool isOn() const { return on_; }
    // Sets the state; listeners run only when it changes and notify is set.
    void setIsOn(bool on, bool notify = true);

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    ToggleGroup* group() const { return group_.get(); }
    void setGroup(ToggleGroup* group);

    // The node shown while the toggle is on (a check mark); may be none.
    Node* mark() const { return mark_.get(); }
    void setMark(Node* n);

    void addListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }

    void onPointerClick(PointerEvent&) override;

protected:
    void onDestroy() override;

private:
    void showMark();
    bool on_ = false;
    bool interactable_ = true;
    Ref<ToggleGroup> group_;
    Ref<Node> mark_;
    std::vector<std::function<void(bool)>> listeners_;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool anyTogglesOn() const;
    // The first toggle of the group that is on, in the order they joined; none if none is.
    Toggle* activeToggle() const;
    // Switches every other toggle of the group off.
    void notifyToggleOn(Toggle& on);
    void switchAllOff();
    const std::vector<Ref<Toggle>>& toggles() const { return toggles_; }

private:
    friend class Toggle;
    void join(Toggle& t);
    void leave(Toggle& t);
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace hm
