#include "scripthost/script_behaviour.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "scripthost/script_runtime.h"

namespace hm {

namespace {
ScriptBehaviour::Thunk thunkFor(MonoObject* obj, const char* name) {
    for (MonoClass* k = mono_object_get_class(obj); k; k = mono_class_get_parent(k))
        if (MonoMethod* m = mono_class_get_method_from_name(k, name, 0)) {
            MonoMethod* virt = mono_object_get_virtual_method(obj, m);
            return reinterpret_cast<ScriptBehaviour::Thunk>(mono_method_get_unmanaged_thunk(virt ? virt : m));
        }
    return nullptr;
}
}  // namespace

ScriptBehaviour::~ScriptBehaviour() {
    if (handle_ && ScriptDomain::current() == domain_) mono_gchandle_free(handle_);
}

void ScriptBehaviour::attach(ScriptDomain& domain, MonoObject* obj) {
    domain_ = &domain;
    handle_ = mono_gchandle_new(obj, 0);
    onCreate_ = thunkFor(obj, "OnCreate");
    onFirstRun_ = thunkFor(obj, "OnFirstRun");
    onFrame_ = thunkFor(obj, "OnFrame");
    onDestroy_ = thunkFor(obj, "OnDestroy");
}

MonoObject* ScriptBehaviour::scriptObject() const {
    return handle_ && ScriptDomain::current() == domain_ ? mono_gchandle_get_target(handle_) : nullptr;
}

void ScriptBehaviour::call(Thunk thunk) {
    if (!thunk || !handle_ || ScriptDomain::current() != domain_) return;
    MonoObject* exception = nullptr;
    thunk(mono_gchandle_get_target(handle_), &exception);
    if (exception) throw ScriptError(ScriptDomain::describe(exception));
}

}  // namespace hm
