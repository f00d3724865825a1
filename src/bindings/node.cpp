// The scene node's own members for the script module, twin of managed/HostApi/Node.cs: name,
// active flag, lookups by path and by name in the scene, children created from code, and the
// component calls (AddComponent, GetComponent), generic and by type object.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/resources/component_registry.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scripthost/component_calls.h"

namespace hm {

using bindings::bind;
using bindings::dom;
using bindings::nodeOrRaise;

namespace {

// The members here that take a handle share one shape: nodeOrRaise resolves h first, and when it
// yields no Node the member leaves with null, false or no action. Keep that test ahead of any call
// on n.
MonoString* Node_GetName(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n ? newScriptText(n->name()) : nullptr;
}
void Node_SetName(std::int64_t h, MonoString* s) {
    if (Node* n = nodeOrRaise(h)) n->setName(scriptText(s));
}
// Reads the node's own flag only. Whether its ancestors let it be active is a separate question,
// answered by Node_ActiveInHierarchy among the placement bindings.
MonoBoolean Node_GetActive(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n && n->activeSelf();
}
void Node_SetActive(std::int64_t h, MonoBoolean on) {
    if (Node* n = nodeOrRaise(h)) n->setActive(on);
}
MonoObject* Node_Find(std::int64_t h, MonoString* path) {
    Node* n = nodeOrRaise(h);
    return n ? wrapHost(dom(), n->find(scriptText(path))) : nullptr;
}
MonoObject* Node_Parent(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n ? wrapHost(dom(), n->parent()) : nullptr;
}
MonoObject* Node_CreateChild(std::int64_t h, MonoString* name) {
    Node* n = nodeOrRaise(h);
    return n ? wrapHost(dom(), n->createChild(scriptText(name))) : nullptr;
}
// This lookup starts from the script scene instead of a node, so there is no handle to resolve.
// Without a scene it returns null and raises nothing.
MonoObject* Node_FindInScene(MonoString* name) {
    return scriptScene() ? wrapHost(dom(), scriptScene()->find(scriptText(name))) : nullptr;
}
// The generic pair goes through addComponentCall and getComponentCall, while the by-type pair
// below uses engineAddComponent and engineGetComponent. The signatures match, so swapping the two
// routes would still compile.
MonoObject* Node_AddComponentGeneric(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    return n ? addComponentCall(dom(), n, type) : nullptr;
}
MonoObject* Node_GetComponentGeneric(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    return n ? getComponentCall(dom(), n, type) : nullptr;
}
MonoObject* Node_AddComponentByType(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    return n ? engineAddComponent(dom(), n, type) : nullptr;
}
MonoObject* Node_GetComponentByType(std::int64_t h, MonoReflectionType* type) {
    Node* n = nodeOrRaise(h);
    return n ? engineGetComponent(dom(), n, type) : nullptr;
}

// The host component types script code may add are those that templates may name.
std::shared_ptr<Component> makeHostComponent(const std::string& typeName) {
    // A name the registry does not hold gives a null component, not an exception, so whoever calls
    // the maker has to test the result.
    const ComponentRegistry::Entry* entry = ComponentRegistry::global().find(typeName);
    return entry ? entry->create() : nullptr;
}

}  // namespace

// The strings are the names the managed side calls by, and some differ from the C++ function:
// Node_SetActive is bound as SetActiveHandle and Node_Find as FindHandle. Renaming one side means
// changing the other too.
void installNodeBindings() {
    // Hands the registry lookup to the script host, which has no other way shown here to make a
    // host component from a type name.
    setHostComponentMaker(&makeHostComponent);
    bind<Node_GetName>("Node::GetName");
    bind<Node_SetName>("Node::SetName");
    bind<Node_GetActive>("Node::GetActive");
    bind<Node_SetActive>("Node::SetActiveHandle");
    bind<Node_Find>("Node::FindHandle");
    bind<Node_Parent>("Node::ParentHandle");
    bind<Node_CreateChild>("Node::CreateChildHandle");
    bind<Node_FindInScene>("Node::FindInScene");
    bind<Node_AddComponentGeneric>("Node::AddComponentGeneric");
    bind<Node_GetComponentGeneric>("Node::GetComponentGeneric");
    bind<Node_AddComponentByType>("Node::AddComponentByType");
    bind<Node_GetComponentByType>("Node::GetComponentByType");
}

}  // namespace hm
