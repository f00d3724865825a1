// Touch feedback on UI nodes. BtnDownAnimat shrinks a button while it is pressed and, after each
// click, lets the button ignore clicks for 0.2 s (a cooldown); BuildDownAnimat enlarges a node
// while it is pressed; ButtonDownAn shows a highlight node while its node is pressed. The first
// two hook into the node's pointer-event relay when created.
#pragma once

#include <functional>

#include "platform/core/object.h"
#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/tasks/task.h"

namespace hm {

class Button;

class BtnDownAnimat : public Component {
public:
    float doX = 0.9f;
    float doY = 0.9f;

    bool coolingDown() const { return _SetBtnCD.running(); }

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void AddTriggersListener(PointerEventKind eventID, std::function<void(PointerEvent&)> myFunction);
    void press();
    void release();
    void click();
    Task SetBtnCD();

    float orX = 1;
    float orY = 1;
    TaskHandle _SetBtnCD;
    Ref<Button> button_;
};

class BuildDownAnimat : public Component {
public:
    float doX = 1.04f;
    float doY = 1.06f;

protected:
    void onCreate() override;

private:
    void AddTriggersListener(PointerEventKind eventID, std::function<void(PointerEvent&)> myFunction);
    float orX = 1;
    float orY = 1;
};

class ButtonDownAn : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    Ref<Node> Down_Image;  // set by the template

    void onPointerDown(PointerEvent&) override;
    void onPointerUp(PointerEvent&) override;

protected:
    void onCreate() override;
};

}  // namespace hm
