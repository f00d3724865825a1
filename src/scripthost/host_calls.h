// The host calls of the host API assembly: the internal calls behind its managed types (log,
// frame time, nodes, components, text, image, button, stored preferences, templates). Each host
// type's calls are registered in one place in host_calls.cpp, next to the managed class of the
// same name in managed/HostApi/.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/tasks/task.h"

typedef struct _MonoObject MonoObject;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct _MonoClass MonoClass;

namespace hm {

class Node;
class ScriptDomain;

class Scene;

void registerHostCalls();
// The scene that script code's scene-wide lookups and frame time refer to.
void setScriptScene(Scene* scene);
Scene* scriptScene();

// The generic component calls of script code, once redirected (the module loading: the
// launcher installs these handlers before the module's first code runs).
using ComponentCallHandler = MonoObject* (*)(ScriptDomain& domain, Node* node, MonoReflectionType* type);
extern ComponentCallHandler addComponentRedirect;
extern ComponentCallHandler getComponentRedirect;

// The engine's own component calls for a type object: host types only. Adding anything that is
// not a host component type, or one refused below, raises an argument error naming the type.
MonoObject* engineAddComponent(ScriptDomain& domain, Node* node, MonoReflectionType* type);
// Host component types that script code may find but never add (one of each belongs to the
// start scene: the launcher, the session, ...).
void refuseScriptAddComponent(const std::string& hostTypeName);
// "Namespace.Name" of a type, for error texts.
std::string scriptTypeName(MonoClass* type);
MonoObject* engineGetComponent(ScriptDomain& domain, Node* node, MonoReflectionType* type);

// Stepwise tasks that script code holds by number (script iterators, timed actions).
std::int64_t keepScriptTask(const TaskHandle& task);
std::map<std::int64_t, TaskHandle>& scriptTasks();

// Whether a transfer that script code started has finished (or been released).
bool scriptTransferDone(std::int64_t id);

// Raises an error into the calling script code (returns normally to let it unwind there).
void raiseIntoScript(const char* kind, const std::string& message);

}  // namespace hm
