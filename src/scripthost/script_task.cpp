#include "scripthost/script_task.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "platform/scene/component.h"
#include "scripthost/host_calls.h"
#include "scripthost/script_runtime.h"

namespace hm {

namespace {

struct HeldHandle {
    HeldHandle(std::uint32_t h, ScriptDomain* d) : handle(h), domain(d) {}
    HeldHandle(const HeldHandle&) = delete;
    HeldHandle& operator=(const HeldHandle&) = delete;
    std::uint32_t handle;
    ScriptDomain* domain;
    ~HeldHandle() {
        if (ScriptDomain::current() == domain) mono_gchandle_free(handle);
    }
};

MonoClass* enumeratorClass() {
    return mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
}

MonoObject* call(MonoObject* obj, const char* name) {
    MonoMethod* m = mono_class_get_method_from_name(enumeratorClass(), name, 0);
    MonoMethod* virt = mono_object_get_virtual_method(obj, m);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(virt ? virt : m, obj, nullptr, &exception);
    if (exception) throw ScriptError(ScriptDomain::describe(exception));
    return result;
}

bool isEnumerator(MonoObject* obj) {
    return obj && mono_class_is_assignable_from(enumeratorClass(), mono_object_get_class(obj));
}

}  // namespace

Task runScriptIterator(Component* owner, ScriptDomain* domain, std::uint32_t iteratorHandle) {
    HeldHandle held{iteratorHandle, domain};
    for (;;) {
        if (ScriptDomain::current() != domain) co_return;  // the domain went away
        MonoObject* it = mono_gchandle_get_target(iteratorHandle);
        MonoObject* more = call(it, "MoveNext");
        if (!more || !*static_cast<MonoBoolean*>(mono_object_unbox(more))) co_return;
        MonoObject* current = call(it, "get_Current");
        if (!current) {
            co_await nextFrame();
            continue;
        }
        MonoClass* k = mono_object_get_class(current);
        std::string name = mono_class_get_name(k);
        if (mono_class_get_image(k) == domain->hostImage() && name == "WaitSeconds") {
            float seconds = 0;
            mono_field_get_value(current, mono_class_get_field_from_name(k, "seconds"), &seconds);
            co_await waitSeconds(seconds);
        } else if (mono_class_get_image(k) == domain->hostImage() && name == "EndOfFrame") {
            co_await endOfFrame();
        } else if (mono_class_get_image(k) == domain->hostImage() && name == "HttpTransfer") {
            std::int64_t id = 0;
            mono_field_get_value(current, mono_class_get_field_from_name(k, "id"), &id);
            co_await waitUntil([id] { return scriptTransferDone(id); });
        } else if (isEnumerator(current)) {
            co_await owner->startTask(runScriptIterator(owner, domain, mono_gchandle_new(current, 0)));
        } else {
            co_await nextFrame();
        }
    }
}

}  // namespace hm
