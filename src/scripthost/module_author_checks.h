// Mistakes in a module's script components that compile and load but whose code never runs,
// found when the module is loaded and logged as warnings naming the class and member: code in a
// component's constructor (field initialisers included) and near misses of the lifecycle names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _MonoImage MonoImage;
typedef struct _MonoClass MonoClass;

namespace hm {

// The warnings for the module's classes derived, directly or not, from `behaviourBase` (the host
// API's Behaviour), in the order of the module's type table, each one line without the log's
// "script host: warning: " mark:
// - a class whose instance constructor does more than call its base constructor: the host
//   creates components without running constructors. Names the fields it stores, when it does.
// - a method whose name is not a lifecycle name (OnCreate, OnFirstRun, OnFrame, OnDestroy) but
//   is one ignoring case, or within two edits of one ignoring case (a letter added, dropped or
//   changed, or two neighbours swapped): the host calls lifecycle methods by their exact name.
// Classes and methods the runtime cannot load are passed over.
std::vector<std::string> moduleAuthorTraps(MonoImage* module, MonoClass* behaviourBase);

// The lifecycle name that a method of that name misses narrowly, as above; empty when the name is
// a lifecycle name or is far from all of them.
std::string_view missedLifecycleName(std::string_view method);

// Logs those warnings, at most a screenful and then a count of the rest. The module loads and
// runs as it is.
void warnModuleAuthorTraps(MonoImage* module, MonoClass* behaviourBase);

}  // namespace hm
