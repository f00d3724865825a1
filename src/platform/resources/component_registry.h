// The component types that UI templates may name, each with a factory and the reader of its
// fields. The platform registers its own UI elements; each subsystem registers its components
// at start-up (registerPlatformComponentTypes and its siblings).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/resources/template_fields.h"
#include "platform/scene/component.h"

namespace hm {

class ComponentRegistry {
public:
    struct Entry {
        std::function<std::shared_ptr<Component>()> create;
        std::function<void(Component&, TemplateFields&)> readFields;
    };

    template <class T>
    void add(const std::string& typeName, std::function<void(T&, TemplateFields&)> readFields = {}) {
        Entry e;
        e.create = [] { return std::make_shared<T>(); };
        if (readFields)
            e.readFields = [readFields](Component& c, TemplateFields& f) { readFields(static_cast<T&>(c), f); };
        entries_[typeName] = std::move(e);
    }

    const Entry* find(const std::string& typeName) const {
        auto it = entries_.find(typeName);
        return it == entries_.end() ? nullptr : &it->second;
    }

    // The registry that templates are built with; the platform's own types are in it from the
    // start.
    static ComponentRegistry& global();

private:
    std::map<std::string, Entry> entries_;
};

// Text, Image, RawImage, Button, HitGroup, PointerEventRelay, SoundSource, RectMask, Toggle,
// ToggleGroup, Slider, Scrollbar, ScrollView, InputField, and the layout components (layout_fields.h).
void registerPlatformComponentTypes(ComponentRegistry& registry);

}  // namespace hm
