#include "scripthost/host_objects.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <unordered_map>

#include "platform/core/object.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_runtime.h"

namespace hm {

// A handle names one host object for the life of the domain and is never reused, so a wrapper
// that script code keeps after its object is gone reads as null. Entries of destroyed objects
// are swept out as the table grows, so churning nodes leaves it at the size of what is alive.
namespace {
struct Table {
    std::int64_t next = 1;
    std::unordered_map<std::int64_t, Ref<Object>> byHandle;
    std::unordered_map<const Object*, std::int64_t> byObject;
    std::size_t sweepAt = 1024;

    void sweep() {
        for (auto it = byHandle.begin(); it != byHandle.end();) {
            if (it->second.get()) {
                ++it;
                continue;
            }
            it = byHandle.erase(it);
        }
        std::erase_if(byObject, [&](const auto& entry) { return !byHandle.contains(entry.second); });
        sweepAt = std::max<std::size_t>(1024, byHandle.size() * 2);
    }
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

std::int64_t hostHandleOf(Object* o) {
    if (!o) return 0;
    auto& t = table();
    if (auto it = t.byObject.find(o); it != t.byObject.end()) {
        if (auto h = t.byHandle.find(it->second); h != t.byHandle.end() && h->second.get() == o) return it->second;
        t.byHandle.erase(it->second);  // another object that had the same address, now gone
        t.byObject.erase(it);
    }
    if (t.byHandle.size() >= t.sweepAt) t.sweep();
    std::int64_t h = t.next++;
    t.byHandle[h] = Ref<Object>(o);
    t.byObject[o] = h;
    return h;
}

Object* hostObjectOf(std::int64_t h) {
    auto& t = table();
    auto it = t.byHandle.find(h);
    return it == t.byHandle.end() ? nullptr : it->second.get();
}

std::size_t hostHandleCount() { return table().byHandle.size(); }

void forgetHostObjects() {
    table().byHandle.clear();
    table().byObject.clear();
    table().sweepAt = 1024;
}

MonoObject* wrapHost(ScriptDomain& domain, Object* o) {
    if (!o || !o->alive()) return nullptr;
    if (auto* sb = dynamic_cast<ScriptBehaviour*>(o)) return sb->scriptObject();
    // The host API class of the same name as the object's type (Node, Text, WaitUI, ...), or
    // the plain Component.
    MonoClass* klass = domain.hostClass(typeNameOf(*o).c_str());
    if (!klass) klass = domain.hostClass("Component");
    MonoObject* obj = mono_object_new(domain.raw(), klass);
    std::int64_t handle = hostHandleOf(o);
    MonoClassField* field = mono_class_get_field_from_name(domain.hostClass("HostObject"), "handle");
    mono_field_set_value(obj, field, &handle);
    return obj;
}

std::string scriptText(MonoString* s) {
    if (!s) return {};
    char* u = mono_string_to_utf8(s);
    std::string out = u ? u : "";
    mono_free(u);
    return out;
}

MonoString* newScriptText(const std::string& s) { return mono_string_new(mono_domain_get(), s.c_str()); }

std::vector<std::string> scriptTexts(MonoArray* array) {
    std::vector<std::string> out;
    if (!array) return out;
    uintptr_t n = mono_array_length(array);
    for (uintptr_t i = 0; i < n; ++i) out.push_back(scriptText(mono_array_get(array, MonoString*, i)));
    return out;
}

MonoArray* newScriptTexts(const std::vector<std::string>& texts) {
    MonoArray* a = mono_array_new(mono_domain_get(), mono_get_string_class(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) mono_array_setref(a, i, newScriptText(texts[i]));
    return a;
}

}  // namespace hm
