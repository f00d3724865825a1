// The generic component calls of script code (AddComponent<T>, GetComponent<T>): the engine's own
// answer for host component types, and the redirections that the module loading installs so that
// script component types are reached too.
#pragma once

#include <memory>
#include <string>

typedef struct _MonoObject MonoObject;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct _MonoClass MonoClass;

namespace hm {

class Component;
class Node;
class ScriptDomain;

// The generic component calls of script code, once redirected (the module loading installs these
// handlers before the module's first code runs).
using ComponentCallHandler = MonoObject* (*)(ScriptDomain& domain, Node* node, MonoReflectionType* type);
extern ComponentCallHandler addComponentRedirect;
extern ComponentCallHandler getComponentRedirect;

// The generic calls as script code reaches them: through the redirection when there is one.
MonoObject* addComponentCall(ScriptDomain& domain, Node* node, MonoReflectionType* type);
MonoObject* getComponentCall(ScriptDomain& domain, Node* node, MonoReflectionType* type);

// The engine's own component calls for a type object: host types only. Adding anything that is
// not a host component type, or one refused below, raises an argument error naming the type.
MonoObject* engineAddComponent(ScriptDomain& domain, Node* node, MonoReflectionType* type);
MonoObject* engineGetComponent(ScriptDomain& domain, Node* node, MonoReflectionType* type);
// Makes a host component by its type name ("Text"), or null for a name that is not one; handed
// over by the layer that knows the host's component types.
using HostComponentMaker = std::shared_ptr<Component> (*)(const std::string& typeName);
void setHostComponentMaker(HostComponentMaker maker);
// Host component types that script code may find but never add (one of each belongs to the
// start scene: the launcher, the session, ...).
void refuseScriptAddComponent(const std::string& hostTypeName);
// "Namespace.Name" of a type, for error texts.
std::string scriptTypeName(MonoClass* type);

}  // namespace hm
