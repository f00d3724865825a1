// The UI controls for the script module, twin of managed/HostApi/UiControls.cs: toggle and
// toggle group, slider, scrollbar, scroll view, input field and the hit group.
#include <mono/metadata/object.h>

#include <cmath>
#include <sstream>
#include <string>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/node.h"
#include "platform/ui/hit_group.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace hm {

using bindings::bind;
using bindings::componentOrRaise;
using bindings::dom;

namespace {

// --- Toggle, ToggleGroup ---
MonoBoolean Toggle_GetFlag(std::int64_t h, int which) {
    // The lookup can come back null, so the result is tested before use in this function and in
    // the others below. A handle that yields no component then gives a neutral answer such as
    // false, 0 or null, or leaves a setter without effect.
    auto* t = componentOrRaise<Toggle>(h, "toggle");
    // Selector 1 reads interactable and any other number reads isOn, so 0 and 2 answer the same
    // here although the setter tells them apart.
    return t && (which == 1 ? t->interactable() : t->isOn());
}
void Toggle_SetFlag(std::int64_t h, int which, MonoBoolean on) {
    auto* t = componentOrRaise<Toggle>(h, "toggle");
    if (!t) return;
    // Selector 1 sets interactable. Any other number sets the on state, and the second argument of
    // setIsOn is true just for selector 0: which = 0 calls setIsOn(on, true), which = 2 calls
    // setIsOn(on, false).
    if (which == 1)
        t->setInteractable(on);
    else
        t->setIsOn(on, which == 0);
}
MonoObject* Toggle_GroupOf(std::int64_t h) {
    auto* t = componentOrRaise<Toggle>(h, "toggle");
    return t ? wrapHost(dom(), t->group()) : nullptr;
}
void Toggle_SetGroup(std::int64_t h, std::int64_t group) {
    // A group handle of 0 stands for "no group": it skips the handle lookup and passes null to
    // setGroup.
    if (auto* t = componentOrRaise<Toggle>(h, "toggle")) t->setGroup(group ? hostAs<ToggleGroup>(group) : nullptr);
}
MonoBoolean Group_GetAllow(std::int64_t h) {
    auto* g = componentOrRaise<ToggleGroup>(h, "toggle group");
    // A missing group answers false, which a script cannot tell from a group that forbids
    // switching off.
    return g && g->allowSwitchOff;
}
void Group_SetAllow(std::int64_t h, MonoBoolean on) {
    if (auto* g = componentOrRaise<ToggleGroup>(h, "toggle group")) g->allowSwitchOff = on;
}
MonoObject* Group_Active(std::int64_t h) {
    auto* g = componentOrRaise<ToggleGroup>(h, "toggle group");
    return g ? wrapHost(dom(), g->activeToggle()) : nullptr;
}
void Group_AllOff(std::int64_t h) {
    if (auto* g = componentOrRaise<ToggleGroup>(h, "toggle group")) g->switchAllOff();
}

// --- Slider, Scrollbar ---
float Slider_Get(std::int64_t h, int which) {
    auto* s = componentOrRaise<Slider>(h, "slider");
    if (!s) return 0;
    // One float signature carries numbers and flags alike, so the two flags (4 wholeNumbers, 5
    // interactable) travel as 1 or 0. The numbers must stay in step with the cases of Slider_Set.
    switch (which) {
        case 0: return s->value();
        case 1: return s->minValue();
        case 2: return s->maxValue();
        case 3: return s->normalizedValue();
        case 4: return s->wholeNumbers() ? 1.0f : 0.0f;
        default: return s->interactable ? 1.0f : 0.0f;
    }
}
void Slider_Set(std::int64_t h, int which, float v) {
    auto* s = componentOrRaise<Slider>(h, "slider");
    if (!s) return;
    switch (which) {
        case 0: s->setValue(v); break;
        // A new minimum above the current maximum takes the maximum along, so setRange gets an
        // ordered pair. With a range of 0 to 10, v = 4 gives setRange(4, 10) and v = 15 gives
        // setRange(15, 15).
        case 1: s->setRange(v, s->maxValue() < v ? v : s->maxValue()); break;
        // The mirror case: a new maximum below the current minimum pulls the minimum down. With a
        // range of 5 to 10, v = 3 gives setRange(3, 3).
        case 2: s->setRange(s->minValue() > v ? v : s->minValue(), v); break;
        case 3: s->setNormalizedValue(v); break;
        case 4: s->setWholeNumbers(v != 0); break;
        case 5: s->interactable = v != 0; break;
        // Selectors past 5 set the same value as selector 0 but pass false as the second argument.
        // Slider_Get answers those selectors with interactable, so they are of use for writing
        // only.
        default: s->setValue(v, false); break;
    }
}
float Scrollbar_Get(std::int64_t h, int which) {
    auto* s = componentOrRaise<Scrollbar>(h, "scrollbar");
    // Selector 0 is the value and any other number the size, the same split as in Scrollbar_Set.
    return !s ? 0 : which == 0 ? s->value() : s->size();
}
void Scrollbar_Set(std::int64_t h, int which, float v) {
    auto* s = componentOrRaise<Scrollbar>(h, "scrollbar");
    if (!s) return;
    if (which == 0)
        s->setValue(v);
    else
        s->setSize(v);
}

// --- ScrollView ---
MonoObject* Scroll_GetNode(std::int64_t h, int which) {
    auto* v = componentOrRaise<ScrollView>(h, "scroll view");
    // Selector 0 is the content node and any other number the viewport; Scroll_SetNode uses the
    // same split.
    return v ? wrapHost(dom(), which == 0 ? v->content() : v->viewport()) : nullptr;
}
void Scroll_SetNode(std::int64_t h, int which, std::int64_t node) {
    auto* v = componentOrRaise<ScrollView>(h, "scroll view");
    if (!v) return;
    // A node handle of 0 becomes a null node, which is how a script takes the content or viewport
    // away.
    Node* n = node ? hostAs<Node>(node) : nullptr;
    if (which == 0)
        v->setContent(n);
    else
        v->setViewport(n);
}
MonoBoolean Scroll_GetFlag(std::int64_t h, int which) {
    auto* v = componentOrRaise<ScrollView>(h, "scroll view");
    if (!v) return false;
    switch (which) {
        case 0: return v->horizontal;
        case 1: return v->vertical;
        case 2: return v->inertia;
        // The movement mode crosses to the script as a flag: true for Clamped, false for any other
        // mode.
        default: return v->movement == ScrollView::Movement::Clamped;
    }
}
void Scroll_SetFlag(std::int64_t h, int which, MonoBoolean on) {
    auto* v = componentOrRaise<ScrollView>(h, "scroll view");
    if (!v) return;
    switch (which) {
        case 0: v->horizontal = on; break;
        case 1: v->vertical = on; break;
        case 2: v->inertia = on; break;
        default:
            // The flag can name two modes only, so false always writes Unrestricted.
            v->movement = on ? ScrollView::Movement::Clamped : ScrollView::Movement::Unrestricted;
            // The clamp follows the assignment so that it runs under the new mode. It is called
            // whichever mode was chosen, and also when the mode did not change.
            v->clamp();
            break;
    }
}
void Scroll_GetPosition(std::int64_t h, Vec2* out) {
    // The vector comes back through the pointer, and it is written on both paths, so the caller
    // reads a default Vec2 when there is no scroll view.
    auto* v = componentOrRaise<ScrollView>(h, "scroll view");
    *out = v ? v->normalizedPosition() : Vec2{};
}
void Scroll_SetPosition(std::int64_t h, const Vec2* p) {
    // The position is read through the pointer only once the scroll view has been found.
    if (auto* v = componentOrRaise<ScrollView>(h, "scroll view")) v->setNormalizedPosition(*p);
}
void Scroll_Stop(std::int64_t h) {
    if (auto* v = componentOrRaise<ScrollView>(h, "scroll view")) v->stopMovement();
}
float Scroll_GetSensitivity(std::int64_t h) {
    auto* v = componentOrRaise<ScrollView>(h, "scroll view");
    return v ? v->scrollSensitivity : 0;
}
void Scroll_SetSensitivity(std::int64_t h, float px) {
    auto* v = componentOrRaise<ScrollView>(h, "scroll view");
    if (!v) return;
    // The finite test is needed beside the sign test because NaN < 0 is false, so NaN would pass
    // the second one. 0 is accepted; -1, NaN and infinity are refused.
    if (!std::isfinite(px) || px < 0) {
        std::ostringstream says;
        says << "scrollSensitivity: pixels a wheel notch, 0 or more, not " << px;
        // The refusal ends before the assignment below, so the field keeps its earlier value.
        raiseIntoScript("ArgumentException", says.str());
        return;
    }
    v->scrollSensitivity = px;
}

// --- InputField ---
MonoString* Input_GetText(std::int64_t h) {
    auto* i = componentOrRaise<InputField>(h, "input field");
    // A missing field gives an empty string, not a null one, so the script can use the result as a
    // string at once.
    return newScriptText(i ? i->text() : "");
}
void Input_SetText(std::int64_t h, MonoString* s) {
    if (auto* i = componentOrRaise<InputField>(h, "input field")) i->setText(scriptText(s));
}
int Input_GetLimit(std::int64_t h) {
    auto* i = componentOrRaise<InputField>(h, "input field");
    // 0 is also the answer when there is no input field.
    return i ? i->characterLimit() : 0;
}
void Input_SetLimit(std::int64_t h, int n) {
    if (auto* i = componentOrRaise<InputField>(h, "input field")) i->setCharacterLimit(n);
}
MonoBoolean Input_Focused(std::int64_t h) {
    auto* i = componentOrRaise<InputField>(h, "input field");
    // A missing field counts as not focused.
    return i && i->isFocused();
}
MonoObject* Input_Shown(std::int64_t h) {
    auto* i = componentOrRaise<InputField>(h, "input field");
    return i ? wrapHost(dom(), i->textComponent()) : nullptr;
}

// --- HitGroup ---
MonoBoolean HitGroup_Get(std::int64_t h) {
    auto* g = componentOrRaise<HitGroup>(h, "hit group");
    // A missing hit group answers that it does not block hits.
    return g && g->blocksHits();
}
void HitGroup_Set(std::int64_t h, MonoBoolean on) {
    if (auto* g = componentOrRaise<HitGroup>(h, "hit group")) g->setBlocksHits(on);
}

}  // namespace

// Ties each function above to the name the script module calls it by. The names are plain strings,
// so a renamed entry must change on the managed side too. They differ from the C++ names in
// places: Group_Active is "ToggleGroup::Active" and Slider_Get is "Slider::GetNumber". A new
// function needs its own line here to be reachable.
void installUiControlBindings() {
    bind<Toggle_GetFlag>("Toggle::GetFlag");
    bind<Toggle_SetFlag>("Toggle::SetFlag");
    bind<Toggle_GroupOf>("Toggle::GroupOf");
    bind<Toggle_SetGroup>("Toggle::SetGroup");
    bind<Group_GetAllow>("ToggleGroup::GetAllow");
    bind<Group_SetAllow>("ToggleGroup::SetAllow");
    bind<Group_Active>("ToggleGroup::Active");
    bind<Group_AllOff>("ToggleGroup::AllOff");
    bind<Slider_Get>("Slider::GetNumber");
    bind<Slider_Set>("Slider::SetNumber");
    bind<Scrollbar_Get>("Scrollbar::GetNumber");
    bind<Scrollbar_Set>("Scrollbar::SetNumber");
    bind<Scroll_GetNode>("ScrollView::GetNode");
    bind<Scroll_SetNode>("ScrollView::SetNode");
    bind<Scroll_GetFlag>("ScrollView::GetFlag");
    bind<Scroll_SetFlag>("ScrollView::SetFlag");
    bind<Scroll_GetPosition>("ScrollView::GetPosition");
    bind<Scroll_SetPosition>("ScrollView::SetPosition");
    bind<Scroll_Stop>("ScrollView::Stop");
    bind<Scroll_GetSensitivity>("ScrollView::GetSensitivity");
    bind<Scroll_SetSensitivity>("ScrollView::SetSensitivity");
    bind<Input_GetText>("InputField::GetText");
    bind<Input_SetText>("InputField::SetText");
    bind<Input_GetLimit>("InputField::GetLimit");
    bind<Input_SetLimit>("InputField::SetLimit");
    bind<Input_Focused>("InputField::Focused");
    bind<Input_Shown>("InputField::Shown");
    bind<HitGroup_Get>("HitGroup::GetBlocks");
    bind<HitGroup_Set>("HitGroup::SetBlocks");
}

}  // namespace hm
