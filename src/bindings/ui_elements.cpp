// The look of the drawn UI elements for the script module, twin of the colour, hit and sprite
// members of managed/HostApi/UiElements.cs (text, material, fill and the button's click stay
// with the script host's own calls).
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/ui/image.h"

namespace hm {

using bindings::bind;

namespace {

void Graphic_GetColor(std::int64_t h, Color* out) {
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
    return newScriptText(i ? i->picture() : "");
}
void Image_SetPicture(std::int64_t h, MonoString* name) {
    if (auto* i = bindings::componentOrRaise<Image>(h, "image")) i->setPicture(scriptText(name));
}

}  // namespace

void installUiElementBindings() {
    bind("Graphic::GetColor", (const void*)Graphic_GetColor);
    bind("Graphic::SetColor", (const void*)Graphic_SetColor);
    bind("Graphic::GetHits", (const void*)Graphic_GetHits);
    bind("Graphic::SetHits", (const void*)Graphic_SetHits);
    bind("Image::GetPicture", (const void*)Image_GetPicture);
    bind("Image::SetPicture", (const void*)Image_SetPicture);
}

}  // namespace hm
