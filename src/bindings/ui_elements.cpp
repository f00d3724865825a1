// The drawn UI elements for the script module, twin of managed/HostApi/UiElements.cs: a text's
// text, a graphic's colour, hit flag and material, an image's picture and fill, and a button's
// interactable flag and click listeners.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/resources/resources.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "scripthost/managed_action.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

void Graphic_GetColor(std::int64_t h, Color* out) {
    // The getter uses the plain handle lookup and falls back to a default Color, while the setter
    // goes through componentOrRaise with a label for the error.
    auto* g = hostAs<Graphic>(h);
    *out = g ? g->color() : Color{};
}
void Graphic_SetColor(std::int64_t h, const Color* c) {
    if (auto* g = bindings::componentOrRaise<Graphic>(h, "UI element")) g->setColor(*c);
}
MonoBoolean Graphic_GetHits(std::int64_t h) {
    auto* g = hostAs<Graphic>(h);
    return g && g->catchesHits();
}
void Graphic_SetHits(std::int64_t h, MonoBoolean on) {
    if (auto* g = bindings::componentOrRaise<Graphic>(h, "UI element")) g->setCatchesHits(on);
}
MonoString* Image_GetPicture(std::int64_t h) {
    auto* i = hostAs<Image>(h);
    // No image reads as an empty picture name.
    return newScriptText(i ? i->picture() : "");
}
void Image_SetPicture(std::int64_t h, MonoString* name) {
    if (auto* i = bindings::componentOrRaise<Image>(h, "image")) i->setPicture(scriptText(name));
}

MonoString* Text_GetText(std::int64_t h) {
    auto* t = bindings::componentOrRaise<Text>(h, "text");
    // A missing text gives a null string here, unlike the picture name above, so null and an empty
    // text stay distinct.
    return t ? newScriptText(t->text()) : nullptr;
}
void Text_SetText(std::int64_t h, MonoString* s) {
    if (auto* t = bindings::componentOrRaise<Text>(h, "text")) t->setText(scriptText(s));
}
float Image_GetFill(std::int64_t h) {
    auto* i = hostAs<Image>(h);
    // A missing image reads as a fill of 0, the same as an empty one.
    return i ? i->fillAmount() : 0;
}
void Image_SetFill(std::int64_t h, float f) {
    if (auto* i = hostAs<Image>(h)) i->setFillAmount(f);
}
MonoBoolean Button_GetInteractable(std::int64_t h) {
    auto* b = hostAs<Button>(h);
    return b && b->interactable();
}
void Button_SetInteractable(std::int64_t h, MonoBoolean on) {
    if (auto* b = hostAs<Button>(h)) b->setInteractable(on);
}
void Button_AddClick(std::int64_t h, MonoObject* action) {
    auto* b = hostAs<Button>(h);
    // This test comes first, so a missing button or a null action is ignored without an exception,
    // even when no converter is registered.
    if (!b || !action) return;
    // The converter is checked before managedAction wraps the delegate, so a missing registration
    // shows up in the script at the moment it adds the listener, not at a later click.
    if (!dom().registrations.converts("UiAction")) {
        raiseIntoScript("InvalidOperationException",
                        "no delegate converter is registered for UiAction (a parameterless UI action)");
        return;
    }
    // The wrapped delegate becomes an ordinary click listener. UiEvents_Listen in ui_events.cpp
    // takes another way: it builds a ManagedDelegate itself and logs a failing call.
    b->addClickListener(managedAction(dom(), action));
}
MonoString* Graphic_GetMaterial(std::int64_t h) {
    auto* g = hostAs<Graphic>(h);
    // Null covers both no graphic and no material. It is also the value Graphic_SetMaterial takes
    // to remove a material, so the result "none" can be handed back to it.
    return g && g->material() ? newScriptText(g->material()->name) : nullptr;
}
void Graphic_SetMaterial(std::int64_t h, MonoString* name) {
    // A null name skips the resource lookup and clears the material; any other name is loaded
    // through the shared resources first.
    if (auto* g = hostAs<Graphic>(h)) g->setMaterial(name ? resources().loadMaterial(scriptText(name)) : nullptr);
}

}  // namespace

// Registers the functions above under the names the managed side uses. Both sides must agree on
// the exact strings, and on the parameter order behind them.
void installUiElementBindings() {
    bind<Text_GetText>("Text::GetText");
    bind<Text_SetText>("Text::SetText");
    bind<Graphic_GetColor>("Graphic::GetColor");
    bind<Graphic_SetColor>("Graphic::SetColor");
    bind<Graphic_GetHits>("Graphic::GetHits");
    bind<Graphic_SetHits>("Graphic::SetHits");
    bind<Image_GetPicture>("Image::GetPicture");
    bind<Image_SetPicture>("Image::SetPicture");
    bind<Image_GetFill>("Image::GetFill");
    bind<Image_SetFill>("Image::SetFill");
    bind<Button_GetInteractable>("Button::GetInteractable");
    bind<Button_SetInteractable>("Button::SetInteractable");
    bind<Button_AddClick>("Button::AddClick");
    bind<Graphic_GetMaterial>("Graphic::GetMaterial");
    bind<Graphic_SetMaterial>("Graphic::SetMaterial");
}

}  // namespace hm
