/*
 * Gives pressed nodes a visible reaction. Two of the components record the node's scale when
 * created and add entries to its pointer relay that scale it on press and restore it on release;
 * the third receives the pointer events directly and toggles a node. Only BtnDownAnimat handles
 * clicks, running a task that disables the button for a while.
 */
#include "ui/press/press_feedback.h"

#include "platform/system/log.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_relay.h"

namespace hm {

namespace {

// Appends an entry of that kind to the node's relay, adding a relay when there is none.
void appendEntry(Node& node, PointerEventKind kind, std::function<void(PointerEvent&)> listener) {
    // An existing relay is reused, so several components can add entries to the same node.
    auto* relay = node.getComponent<PointerEventRelay>();
    if (!relay) relay = node.addComponent<PointerEventRelay>();
    relay->addEntry(kind, std::move(listener));
}

}  // namespace

void BtnDownAnimat::onCreate() {
    button_ = node()->getComponent<Button>();
    // Leaves before any entry is added, so such a node neither scales nor cools down.
    if (!button_) {
        Log::error("BtnDownAnimat: the node \"" + node()->name() + "\" has no button; no press feedback");
        return;
    }
    // The resting scale is read once, here; a scale set later is overwritten by the next release.
    Vec3 s = node()->localScale();
    orX = s.x;
    orY = s.y;
    // The entries belong to the relay, not to this component, so they hold a Ref and check it on
    // each event.
    Ref<BtnDownAnimat> self = this;
    AddTriggersListener(PointerEventKind::PointerDown, [self](PointerEvent&) {
        if (auto* b = self.get()) b->press();
    });
    AddTriggersListener(PointerEventKind::PointerUp, [self](PointerEvent&) {
        if (auto* b = self.get()) b->release();
    });
    AddTriggersListener(PointerEventKind::PointerClick, [self](PointerEvent&) {
        if (auto* b = self.get()) b->click();
    });
}

void BtnDownAnimat::onDestroy() {
    // A cooldown cut short by the destruction still gives the button back.
    if (_SetBtnCD.running())
        if (auto* b = button_.get()) b->setInteractable(true);
}

void BtnDownAnimat::AddTriggersListener(PointerEventKind eventID, std::function<void(PointerEvent&)> myFunction) {
    appendEntry(*node(), eventID, std::move(myFunction));
}

// The factors are read at each press, so changing doX or doY takes effect at once. A resting scale
// of 1.2 with 0.9 gives 1.08.
void BtnDownAnimat::press() { node()->setLocalScale({orX * doX, orY * doY, 0}); }

void BtnDownAnimat::release() { node()->setLocalScale({orX, orY, 0}); }

void BtnDownAnimat::click() {
    if (auto* b = button_.get()) b->setInteractable(false);
    // A click during a running cooldown starts no second task and does not extend the first.
    if (!_SetBtnCD) _SetBtnCD = startTask(SetBtnCD());
}

Task BtnDownAnimat::SetBtnCD() {
    co_await waitSeconds(0.2f);
    stopTask(_SetBtnCD);  // itself: it ends at its next wait, which never comes
    // An empty handle is what lets click() start the next cooldown.
    _SetBtnCD = TaskHandle();
    // The button may have been destroyed during the wait, hence the check.
    if (auto* b = button_.get()) b->setInteractable(true);
}

// Needs no button and has no cooldown. With the default factors a node at scale 1 grows to 1.04 by
// 1.06 while pressed.
void BuildDownAnimat::onCreate() {
    Vec3 s = node()->localScale();
    orX = s.x;
    orY = s.y;
    Ref<BuildDownAnimat> self = this;
    AddTriggersListener(PointerEventKind::PointerDown, [self](PointerEvent&) {
        if (auto* b = self.get()) b->node()->setLocalScale({b->orX * b->doX, b->orY * b->doY, 0});
    });
    AddTriggersListener(PointerEventKind::PointerUp, [self](PointerEvent&) {
        if (auto* b = self.get()) b->node()->setLocalScale({b->orX, b->orY, 0});
    });
}

void BuildDownAnimat::AddTriggersListener(PointerEventKind eventID, std::function<void(PointerEvent&)> myFunction) {
    appendEntry(*node(), eventID, std::move(myFunction));
}

void ButtonDownAn::onCreate() {
    // Only reports the missing node; the pointer handlers check again and then do nothing.
    if (!Down_Image) Log::error("ButtonDownAn: the node \"" + node()->name() + "\" has no Down_Image; no highlight");
}

void ButtonDownAn::onPointerDown(PointerEvent&) {
    if (Node* n = Down_Image.get()) n->setActive(true);
}

void ButtonDownAn::onPointerUp(PointerEvent&) {
    if (Node* n = Down_Image.get()) n->setActive(false);
}

}  // namespace hm
