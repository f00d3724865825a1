/*
 * Answers script code's requests to add or get a component by type. A call goes to the installed
 * redirect if there is one, otherwise to the engine's own version, which accepts only classes from
 * the host image. Adding goes through a maker function handed over at start-up, so this code needs
 * no list of component types; until the maker is set, an add ends in an argument error.
 */
#include "scripthost/component_calls.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <memory>
#include <set>
#include <string>

#include "platform/scene/node.h"
#include "scripthost/host_objects.h"
#include "scripthost/raise_into_script.h"
#include "scripthost/script_runtime.h"

namespace hm {

ComponentCallHandler addComponentRedirect = nullptr;
ComponentCallHandler getComponentRedirect = nullptr;

namespace {
MonoClass* classOf(MonoReflectionType* type) {
    return type ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr;
}
// Compares images, not names, so a script class that shares a host type's name is not taken for
// it.
bool isHostType(ScriptDomain& d, MonoClass* k) { return k && mono_class_get_image(k) == d.hostImage(); }
HostComponentMaker componentMaker = nullptr;

std::set<std::string>& notAddableByScripts() {
    // Built on first use, so a refusal can be recorded at any point of start-up.
    static std::set<std::string> names;
    return names;
}
}  // namespace

void setHostComponentMaker(HostComponentMaker maker) { componentMaker = maker; }

void refuseScriptAddComponent(const std::string& hostTypeName) { notAddableByScripts().insert(hostTypeName); }

std::string scriptTypeName(MonoClass* k) {
    if (!k) return "a null type";
    std::string ns = mono_class_get_namespace(k);
    std::string name = mono_class_get_name(k);
    return ns.empty() ? name : ns + "." + name;
}

MonoObject* engineAddComponent(ScriptDomain& d, Node* node, MonoReflectionType* type) {
    MonoClass* k = classOf(type);
    MonoClass* component = d.hostClass("Component");
    const bool hostComponent = isHostType(d, k) && component && mono_class_is_subclass_of(k, component, false);
    // Checked before the maker runs, so a refused type is not even constructed.
    if (hostComponent && notAddableByScripts().contains(mono_class_get_name(k))) {
        raiseIntoScript("ArgumentException", "AddComponent: " + scriptTypeName(k) + " cannot be added by script code");
        return nullptr;
    }
    std::shared_ptr<Component> c;
    if (hostComponent && componentMaker) c = componentMaker(mono_class_get_name(k));
    if (!c) {
        raiseIntoScript("ArgumentException",
                        "AddComponent: " + scriptTypeName(k) + " is not a host component type");
        return nullptr;
    }
    // The bare pointer is taken first because the move leaves c empty; the node holds the
    // component from then on.
    Component* raw = c.get();
    node->attachComponent(std::move(c), true);
    return wrapHost(d, raw);
}

MonoObject* engineGetComponent(ScriptDomain& d, Node* node, MonoReflectionType* type) {
    MonoClass* k = classOf(type);
    if (!isHostType(d, k)) return nullptr;
    std::string name = mono_class_get_name(k);
    // A host base type (Graphic, Component) finds a component of a type derived from it.
    for (auto& c : node->components()) {
        if (!c->alive()) continue;
        std::string t = typeNameOf(*c);
        if (t == name || (name == "Component")) return wrapHost(d, c.get());
        // The name test settles exact matches; this walks the managed class tree for base types. A
        // component whose type has no host class gives null here and is passed over.
        MonoClass* own = d.hostClass(t.c_str());
        if (own && mono_class_is_subclass_of(own, k, false)) return wrapHost(d, c.get());
    }
    return nullptr;
}

MonoObject* addComponentCall(ScriptDomain& d, Node* node, MonoReflectionType* type) {
    return addComponentRedirect ? addComponentRedirect(d, node, type) : engineAddComponent(d, node, type);
}

MonoObject* getComponentCall(ScriptDomain& d, Node* node, MonoReflectionType* type) {
    return getComponentRedirect ? getComponentRedirect(d, node, type) : engineGetComponent(d, node, type);
}

}  // namespace hm
