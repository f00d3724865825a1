#include "scripthost/script_behaviour.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "scripthost/script_runtime.h"

namespace hm {

namespace {
MonoMethod* findUp(MonoClass* klass, const char* name) {
    for (MonoClass* k = klass; k; k = mono_class_get_parent(k))
        if (MonoMethod* m = mono_class_get_method_from_name(k, name, 0)) return m;
    return nullptr;
}
}  // namespace

ScriptBehaviour::~ScriptBehaviour() {
    if (handle_ && ScriptDomain::current() == domain_) mono_gchandle_free(handle_);
}

void ScriptBehaviour::attach(ScriptDomain& domain, MonoObject* obj) {
    domain_ = &domain;
    handle_ = mono_gchandle_new(obj, 0);
    MonoClass* klass = mono_object_get_class(obj);
    onCreate_ = findUp(klass, "OnCreate");
    onFirstRun_ = findUp(klass, "OnFirstRun");
    onFrame_ = findUp(klass, "OnFrame");
    onDestroy_ = findUp(klass, "OnDestroy");
}

MonoObject* ScriptBehaviour::scriptObject() const {
    return handle_ && ScriptDomain::current() == domain_ ? mono_gchandle_get_target(handle_) : nullptr;
}

void ScriptBehaviour::call(MonoMethod* method) {
    MonoObject* obj = scriptObject();
    if (!method || !obj) return;
    MonoObject* exception = nullptr;
    MonoMethod* virt = mono_object_get_virtual_method(obj, method);
    mono_runtime_invoke(virt ? virt : method, obj, nullptr, &exception);
    if (exception) throw ScriptError(ScriptDomain::describe(exception));
}

}  // namespace hm
