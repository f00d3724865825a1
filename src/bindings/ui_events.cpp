// UI events, pointer-event data and the event system for the script module, twin of
// managed/HostApi/UiEvents.cs: listeners of the elements' events, the pointer-event relay's
// script listeners (presses, drags, hover and the wheel), and the event system's selection,
// hover and drag state. A listener that
// fails is logged; the host call that fired it goes on.
#include <mono/metadata/object.h>

#include <memory>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/input/event_system.h"
#include "platform/input/hit_test.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_relay.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "scripthost/managed_action.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

using Listener = std::shared_ptr<ManagedDelegate>;

// Runs one script listener on behalf of the host. args holds the address of each argument, or is
// null for a listener without parameters. A std::exception from the call is caught and logged
// here, so it does not unwind through the element that fired the event; `what` only names the
// source in the log.
void callSafely(const Listener& d, void** args, const char* what) {
    try {
        d->call(args);
    } catch (const std::exception& e) {
        Log::error(std::string("script module: a listener of ") + what + " failed: " + e.what());
    }
}

// Scripts send these as bare integers, so the order is part of the contract: ButtonClick is 0,
// SliderValue 3, InputChange 6. Inserting a value in the middle would shift the meaning of those
// after it.
enum Kind { ButtonClick, ToggleValue, ScrollPosition, SliderValue, ScrollbarValue, InputSubmit, InputChange };

// Adds a script delegate to the event that `kind` names on the owner. Both the delegate and the
// owner are checked before anything is wrapped. The component's real type then decides: when it
// does not fit the kind, the cast gives null and no listener is added.
void UiEvents_Listen(std::int64_t owner, int kind, MonoObject* delegate) {
    if (!delegate) {
        raiseIntoScript("NullReferenceException", "AddListener: no listener");
        return;
    }
    Component* c = hostAs<Component>(owner);
    if (!c) {
        raiseIntoScript("NullReferenceException", "AddListener: the UI element is null or destroyed");
        return;
    }
    // The lambdas below capture this pointer by value, so the element's listener keeps the
    // delegate wrapper alive until the last copy of that listener is gone.
    Listener d = std::make_shared<ManagedDelegate>(dom(), delegate);
    switch (kind) {
        case ButtonClick:
            if (auto* b = dynamic_cast<Button*>(c)) b->addClickListener([d] { callSafely(d, nullptr, "a click"); });
            break;
        case ToggleValue:
            if (auto* t = dynamic_cast<Toggle*>(c))
                t->addListener([d](bool on) {
                    // The call takes addresses, so the bool is first copied into a local of the
                    // type Mono uses. The local lives until the call returns.
                    MonoBoolean v = on;
                    void* args[] = {&v};
                    callSafely(d, args, "a toggle");
                });
            break;
        case ScrollPosition:
            if (auto* v = dynamic_cast<ScrollView*>(c))
                v->addListener([d](Vec2 p) {
                    void* args[] = {&p};
                    callSafely(d, args, "a scroll view");
                });
            break;
        case SliderValue:
        case ScrollbarValue: {
            // Slider and scrollbar both report one float, so they share this listener. The two
            // casts after it pick the element by its type, whichever of the two kinds was sent.
            auto fn = [d](float v) {
                void* args[] = {&v};
                callSafely(d, args, "a slider");
            };
            if (auto* s = dynamic_cast<Slider*>(c)) s->addListener(fn);
            if (auto* s = dynamic_cast<Scrollbar*>(c)) s->addListener(fn);
            break;
        }
        case InputSubmit:
        case InputChange:
            if (auto* i = dynamic_cast<InputField*>(c)) {
                auto fn = [d] { callSafely(d, nullptr, "an input field"); };
                // Both input events use the same parameterless listener; only the list it joins
                // differs.
                if (kind == InputSubmit)
                    i->addSubmitListener(fn);
                else
                    i->addChangeListener(fn);
            }
            break;
        default: break;
    }
}

void UiEvents_Clear(std::int64_t owner, int kind) {
    // No null test is needed here: dynamic_cast of a null pointer gives null, so each line below
    // then does nothing.
    Component* c = hostAs<Component>(owner);
    if (auto* b = dynamic_cast<Button*>(c); b && kind == ButtonClick) b->removeAllClickListeners();
    if (auto* t = dynamic_cast<Toggle*>(c)) t->removeAllListeners();
    if (auto* v = dynamic_cast<ScrollView*>(c)) v->removeAllListeners();
    if (auto* s = dynamic_cast<Slider*>(c)) s->removeAllListeners();
    if (auto* s = dynamic_cast<Scrollbar*>(c)) s->removeAllListeners();
    if (auto* i = dynamic_cast<InputField*>(c)) i->removeAllListeners();
}

void UiEvents_Fire(std::int64_t owner, int kind) {
    // Only a button's click can be fired from a script; any other owner or kind is ignored.
    auto* b = dynamic_cast<Button*>(hostAs<Component>(owner));
    if (b && kind == ButtonClick) b->click();
}

// The event data as the managed PointerFields struct lays it out.
struct PointerFields {
    // Field order and widths must match the managed struct. Where a 64-bit integer is aligned to 8
    // bytes, kind and the six floats fill 28 bytes, 4 bytes of padding follow, and pressed starts
    // at offset 32.
    std::int32_t kind;
    float x, y, px, py, dx, dy;
    std::int64_t pressed, hit;
    std::int32_t dragging;
    float sx, sy;
};

void Relay_Listen(std::int64_t h, int kind, MonoObject* call) {
    auto* r = bindings::componentOrRaise<PointerEventRelay>(h, "pointer-event relay");
    if (!r || !call) return;
    // The number is checked before the cast, so entries hold only kinds from 0 up to Scroll. A
    // kind added after Scroll in the enum would be refused until this bound moves.
    if (kind < 0 || kind > static_cast<int>(PointerEventKind::Scroll)) {
        raiseIntoScript("InvalidOperationException", "AddListener: no pointer event kind " + std::to_string(kind));
        return;
    }
    Listener d = std::make_shared<ManagedDelegate>(dom(), call);
    r->addEntry(static_cast<PointerEventKind>(kind), [d](PointerEvent& e) {
        // Each event is copied into a fresh local struct, with the nodes as handles and the drag
        // flag as 1 or 0. Nothing is copied back, so a script that changes its fields does not
        // alter the host's event.
        PointerFields f{static_cast<std::int32_t>(e.kind), e.position.x, e.position.y, e.pressPosition.x,
                        e.pressPosition.y, e.delta.x, e.delta.y, hostHandleOf(e.pressed.get()),
                        hostHandleOf(e.hit.get()), e.dragging ? 1 : 0, e.scrollDelta.x, e.scrollDelta.y};
        void* args[] = {&f};
        callSafely(d, args, "a pointer event");
    });
}
int Relay_EntryCount(std::int64_t h) {
    auto* r = hostAs<PointerEventRelay>(h);
    return r ? static_cast<int>(r->entries().size()) : 0;
}
// Turns a node handle, such as pressed or hit in PointerFields, back into a script object.
MonoObject* Relay_NodeOf(std::int64_t node) { return wrapHost(dom(), hostAs<Node>(node)); }

PointerEventSystem* events() {
    // The scene is asked anew on each call, so no pointer to an old event system is kept. Null
    // means that there is no scene or that the scene has no event system.
    Scene* s = scriptScene();
    return s ? s->pointerEvents() : nullptr;
}
MonoBoolean Events_HasOne() { return events() != nullptr; }
MonoObject* Events_Selected() { return events() ? wrapHost(dom(), events()->selectedNode()) : nullptr; }
void Events_Select(std::int64_t node) {
    // A handle of 0 selects null, which is how a script drops the selection.
    if (auto* e = events()) e->select(node ? hostAs<Node>(node) : nullptr);
}
MonoObject* Events_Hovered() { return events() ? wrapHost(dom(), events()->hoveredNode()) : nullptr; }
MonoObject* Events_Pressed() { return events() ? wrapHost(dom(), events()->pressedNode()) : nullptr; }
MonoBoolean Events_Dragging() { return events() && events()->dragging(); }
// The threshold belongs to the scene's input, so it can be read and set without an event system.
float Events_GetThreshold() { return scriptScene() ? scriptScene()->input().dragThreshold : 0; }
void Events_SetThreshold(float px) {
    // Negative numbers and NaN fail the comparison and are dropped without an exception; 0 is
    // allowed.
    if (scriptScene() && px >= 0) scriptScene()->input().dragThreshold = px;
}
MonoObject* Raycaster_HitAt(float x, float y) {
    Scene* s = scriptScene();
    // The test uses the camera of the scene's input.
    return s ? wrapHost(dom(), hitTest(*s, {x, y}, s->input().camera())) : nullptr;
}

}  // namespace

// Registers the calls by name. Some names differ from the functions: Relay_NodeOf is
// "PointerEventRelay::NodeAt", and Raycaster_HitAt belongs to "GraphicRaycaster".
void installUiEventBindings() {
    bind<UiEvents_Listen>("UiEventCalls::Listen");
    bind<UiEvents_Clear>("UiEventCalls::Clear");
    bind<UiEvents_Fire>("UiEventCalls::Fire");
    bind<Relay_Listen>("PointerEventRelay::Listen");
    bind<Relay_EntryCount>("PointerEventRelay::EntryCount");
    bind<Relay_NodeOf>("PointerEventRelay::NodeAt");
    bind<Events_HasOne>("EventSystem::HasOne");
    bind<Events_Selected>("EventSystem::Selected");
    bind<Events_Select>("EventSystem::Select");
    bind<Events_Hovered>("EventSystem::Hovered");
    bind<Events_Pressed>("EventSystem::Pressed");
    bind<Events_Dragging>("EventSystem::Dragging");
    bind<Events_GetThreshold>("EventSystem::GetDragThreshold");
    bind<Events_SetThreshold>("EventSystem::SetDragThreshold");
    bind<Raycaster_HitAt>("GraphicRaycaster::HitAt");
}

}  // namespace hm
