/*
 * Ties component type names to functions that fill a new component from a template's fields. The
 * global registry is filled on first use by registerPlatformComponentTypes, which adds the UI
 * types here and then the layout types. Each reader takes a field with a fallback for when it is
 * absent, and fields that refer to other nodes are resolved to the component needed on that node.
 * Text, Image and RawImage share readGraphic for their common fields.
 */
#include "platform/resources/component_registry.h"

#include <cmath>

#include "platform/resources/layout_fields.h"
#include "platform/resources/resources.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_group.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_relay.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/recycling_list.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/sound_source.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/scene/node.h"

namespace hm {

namespace {

// Colour and hit catching fall back to the component's present values, so a template without them
// keeps the defaults of its type. A material is loaded only if one is named.
void readGraphic(Graphic& g, TemplateFields& f) {
    g.setColor(f.color("color", g.color()));
    g.setCatchesHits(f.flag("catchesHits", g.catchesHits()));
    std::string material = f.text("material", "");
    if (!material.empty()) g.setMaterial(resources().loadMaterial(material));
}

}  // namespace

ComponentRegistry& ComponentRegistry::global() {
    // A function-local static is initialized once, even when several threads ask first at the same
    // time, so callers never see a half-filled registry.
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        registerPlatformComponentTypes(r);
        return r;
    }();
    return registry;
}

void registerPlatformComponentTypes(ComponentRegistry& r) {
    r.add<Text>("Text", [](Text& t, TemplateFields& f) {
        readGraphic(t, f);
        t.setText(f.text("text", ""));
        readTextStyle(t, f);
    });
    r.add<Image>("Image", [](Image& i, TemplateFields& f) {
        readGraphic(i, f);
        i.setFillAmount(f.number("fillAmount", 1.0f));
        i.setPicture(f.text("picture", ""));
    });
    r.add<RawImage>("RawImage", [](RawImage& i, TemplateFields& f) {
        readGraphic(i, f);
        i.setTexture(f.text("texture", ""));
    });
    r.add<Button>("Button", [](Button& b, TemplateFields& f) { b.setInteractable(f.flag("interactable", true)); });
    r.add<HitGroup>("HitGroup", [](HitGroup& g, TemplateFields& f) { g.setBlocksHits(f.flag("blocksHits", true)); });
    // Registered without a reader, as no template fields are read for this type.
    r.add<PointerEventRelay>("PointerEventRelay");
    r.add<SoundSource>("SoundSource", [](SoundSource& s, TemplateFields& f) {
        s.setClip(SoundClip{f.text("clip", ""), f.number("clipLength", 0)});
        s.loop = f.flag("loop", false);
    });
    r.add<RectMask>("RectMask");
    r.add<ToggleGroup>("ToggleGroup", [](ToggleGroup& g, TemplateFields& f) { g.allowSwitchOff = f.flag("allowSwitchOff", false); });
    r.add<Toggle>("Toggle", [](Toggle& t, TemplateFields& f) {
        t.setInteractable(f.flag("interactable", true));
        t.setMark(f.node("mark"));
        // Without a group node the toggle's group is left as it is.
        if (Node* g = f.node("group")) t.setGroup(g->getComponent<ToggleGroup>());
        t.setIsOn(f.flag("isOn", false), false);
    });
    r.add<Slider>("Slider", [](Slider& s, TemplateFields& f) {
        s.vertical = f.flag("vertical", false);
        s.interactable = f.flag("interactable", true);
        // The range comes before the value because the value's fallback is the slider's own
        // minimum, which has to be the one read here and not the one it was created with.
        s.setRange(f.number("minValue", 0), f.number("maxValue", 1));
        s.setWholeNumbers(f.flag("wholeNumbers", false));
        if (Node* n = f.node("fill")) s.setFill(n->getComponent<Image>());
        s.setValue(f.number("value", s.minValue()), false);
    });
    r.add<Scrollbar>("Scrollbar", [](Scrollbar& s, TemplateFields& f) {
        s.vertical = f.flag("vertical", false);
        s.setSize(f.number("size", 0.2f));
        s.setValue(f.number("value", 0), false);
    });
    r.add<ScrollView>("ScrollView", [](ScrollView& v, TemplateFields& f) {
        v.horizontal = f.flag("horizontal", true);
        v.vertical = f.flag("vertical", true);
        v.inertia = f.flag("inertia", false);
        v.decelerationRate = f.number("decelerationRate", 0.135f);
        // A missing field means clamped. Other spellings are reported instead of being taken
        // quietly for unrestricted, which the choice below would do.
        std::string movement = f.text("movement", "clamped");
        if (movement != "clamped" && movement != "unrestricted") f.fail("movement", "is neither \"clamped\" nor \"unrestricted\"");
        v.movement = movement == "clamped" ? ScrollView::Movement::Clamped : ScrollView::Movement::Unrestricted;
        v.setContent(f.node("content"));
        if (Node* n = f.node("viewport")) v.setViewport(n);
        // The flag says which axis the bar serves: true for the vertical bar, false for the
        // horizontal one.
        if (Node* n = f.node("verticalScrollbar")) v.setScrollbar(n->getComponent<Scrollbar>(), true);
        if (Node* n = f.node("horizontalScrollbar")) v.setScrollbar(n->getComponent<Scrollbar>(), false);
    });
    r.add<RecyclingList>("RecyclingList", [](RecyclingList& l, TemplateFields& f) {
        l.setHorizontal(f.flag("horizontal", false));
        // The setters judge the range themselves and return false on refusal; the reader turns
        // that into a failure that names the field.
        if (!l.setRowSize(f.number("rowSize", l.rowSize()))) f.fail("rowSize", "must be a number above 0");
        if (!l.setSpacing(f.number("spacing", 0))) f.fail("spacing", "must be a number not below 0");
        if (!l.setPadding(f.number("padding", 0))) f.fail("padding", "must be a number not below 0");
        float margin = f.number("margin", 1);
        // Written as a negated range so that a value that is not a number fails as well, since its
        // comparisons are false. 2.5 fails because its floor is 2, while 3 passes, so the cast
        // below loses nothing.
        if (!(margin >= 0 && margin <= 8) || margin != std::floor(margin)) f.fail("margin", "must be a whole number from 0 to 8");
        l.setMargin(static_cast<int>(margin));
        l.setFitsRowsAcross(f.flag("fitRowsAcross", true));
        if (Node* n = f.node("scrollView")) l.setScrollView(n->getComponent<ScrollView>());
    });
    r.add<InputField>("InputField", [](InputField& i, TemplateFields& f) {
        i.interactable = f.flag("interactable", true);
        // The cast drops a fraction, so 12.7 becomes a limit of 12.
        i.setCharacterLimit(static_cast<int>(f.number("characterLimit", 0)));
        i.setText(f.text("text", ""));
        if (Node* n = f.node("textComponent")) i.setTextComponent(n->getComponent<Text>());
    });
    // The layout types go into the same registry, so one call makes both sets available.
    registerLayoutComponentTypes(r);
}

}  // namespace hm
