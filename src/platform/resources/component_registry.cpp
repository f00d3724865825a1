#include "platform/resources/component_registry.h"

#include "platform/resources/resources.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_group.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_relay.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/sound_source.h"
#include "platform/ui/text.h"

namespace hm {

namespace {

void readGraphic(Graphic& g, TemplateFields& f) {
    g.setColor(f.color("color", g.color()));
    g.setCatchesHits(f.flag("catchesHits", g.catchesHits()));
    std::string material = f.text("material", "");
    if (!material.empty()) g.setMaterial(resources().loadMaterial(material));
}

}  // namespace

ComponentRegistry& ComponentRegistry::global() {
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
    r.add<PointerEventRelay>("PointerEventRelay");
    r.add<SoundSource>("SoundSource", [](SoundSource& s, TemplateFields& f) {
        s.setClip(SoundClip{f.text("clip", ""), f.number("clipLength", 0)});
    });
}

}  // namespace hm
