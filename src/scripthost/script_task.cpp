/*
 * Drives a managed iterator as a host coroutine: each turn calls MoveNext, reads get_Current and
 * turns the yielded object into a host wait. A HeldIterator in the coroutine frame owns the GC
 * handle, so its destructor does the cleanup on every way out. Iterator methods are called through
 * one helper, which reports a thrown exception and lets the loop end the task. Two process-wide
 * maps stand beside this: wait conditions by host type name, and task handles by number.
 */
#include "scripthost/script_task.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <string>

#include "platform/scene/component.h"
#include "scripthost/managed_action.h"
#include "scripthost/script_failures.h"
#include "scripthost/script_names.h"
#include "scripthost/script_runtime.h"

namespace hm {

namespace {

MonoClass* enumeratorClass() { return mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator"); }
MonoClass* disposableClass() { return mono_class_from_name(mono_get_corlib(), "System", "IDisposable"); }

// "Hollowmere_HotFix.Game.Runner.Steps" for the compiler's class "Runner/<Steps>c__Iterator0".
std::string routineName(MonoObject* it) {
    MonoClass* k = mono_object_get_class(it);
    std::string name = mono_class_get_name(k);
    // Only a name that starts with '<' is cut: in "<Steps>c__Iterator0" the '>' is at 6, so
    // substr(1, 5) gives "Steps". A hand-written iterator class keeps its own name.
    if (auto open = name.find('<'), close = name.find('>'); open == 0 && close != std::string::npos)
        name = name.substr(1, close - 1);
    return qualifiedClassName(k, name);
}

// Calls a parameterless method of an interface on the iterator; false with the failure
// reported when it throws.
bool call(MonoObject* obj, MonoClass* iface, const char* name, MonoObject** result, const char* owner = nullptr) {
    MonoMethod* m = mono_class_get_method_from_name(iface, name, 0);
    // The interface's method has no body; this finds the one the iterator's class implements.
    MonoMethod* virt = mono_object_get_virtual_method(obj, m);
    MonoObject* exception = nullptr;
    MonoObject* r = nullptr;
    {
        // The scope closes right after the invoke, so the failure handling below runs outside it.
        ScriptCallScope inScript(owner, name);
        r = mono_runtime_invoke(virt ? virt : m, obj, nullptr, &exception);
    }
    if (exception) {
        afterFailedScriptCall();
        reportScriptFailure(routineName(obj), ScriptDomain::describe(exception));
        return false;
    }
    if (result) *result = r;
    return true;
}

bool isEnumerator(MonoObject* obj) {
    return obj && mono_class_is_assignable_from(enumeratorClass(), mono_object_get_class(obj));
}

// The iterator for the life of its task: when the coroutine frame goes, however it ends, the
// iterator it waits on is stopped first and then this one is disposed, once.
struct HeldIterator {
    HeldIterator(Component* o, std::uint32_t h, std::uint64_t g) : owner(o), handle(h), generation(g) {}
    // A copy would dispose the iterator and free its handle a second time.
    HeldIterator(const HeldIterator&) = delete;
    HeldIterator& operator=(const HeldIterator&) = delete;
    Component* owner;
    std::uint32_t handle;
    std::uint64_t generation;
    // Set only while this task waits on a nested iterator.
    TaskHandle inner;
    std::atomic<bool> staleNoted{false};
    const char* name = nullptr;  // the routine's, for the watchdog

    MonoObject* target() const { return mono_gchandle_get_target(handle); }
    ~HeldIterator() {
        // Comes before the generation check, since the nested task must stop even when the domain
        // is gone.
        if (inner.running() && owner) owner->stopTask(inner);
        if (!ScriptDomain::live(generation)) return;  // its handles went with the domain
        MonoObject* it = target();
        // The non-generic IEnumerator does not include IDisposable, so an iterator may lack
        // Dispose.
        if (it && mono_class_is_assignable_from(disposableClass(), mono_object_get_class(it)))
            call(it, disposableClass(), "Dispose", nullptr);
        // Freed last: the handle keeps the iterator reachable while Dispose runs.
        mono_gchandle_free(handle);
    }
};

}  // namespace

namespace {
std::map<std::string, YieldWait>& yieldWaits() {
    // Built on first use, so a registration made during static initialization finds the map ready.
    static std::map<std::string, YieldWait> waits;
    return waits;
}
YieldWait yieldWaitOf(const std::string& hostTypeName) {
    auto it = yieldWaits().find(hostTypeName);
    return it == yieldWaits().end() ? nullptr : it->second;
}
}  // namespace

// Registering a name again replaces its earlier wait.
void addYieldWait(const std::string& hostTypeName, YieldWait wait) { yieldWaits()[hostTypeName] = wait; }

std::map<std::int64_t, TaskHandle>& scriptTasks() {
    static std::map<std::int64_t, TaskHandle> tasks;
    return tasks;
}

std::int64_t keepScriptTask(const TaskHandle& t) {
    // Numbers start at 1 and are not reused, so the number of an ended task cannot come to mean a
    // later one.
    static std::int64_t next = 1;
    auto& tasks = scriptTasks();
    // Running tasks are kept, so the map can still grow past 1024.
    if (tasks.size() >= 1024)  // forget the ones that have ended
        std::erase_if(tasks, [](const auto& entry) { return !entry.second.running(); });
    std::int64_t id = next++;
    tasks[id] = t;
    return id;
}

Task runScriptIterator(Component* owner, ScriptDomain* domain, std::uint32_t iteratorHandle) {
    HeldIterator held{owner, iteratorHandle, domain->generation()};
    for (;;) {
        // Checked again each turn, because the domain may have gone during the wait; domain is not
        // touched before this.
        if (!ScriptDomain::live(held.generation)) {
            noteStaleScriptCall(held.staleNoted, "a stepwise task", held.generation);
            co_return;
        }
        // Fetched anew each turn: the collector does not see pointers in a coroutine frame, so
        // only the handle is held across a wait.
        MonoObject* it = held.target();
        MonoObject* more = nullptr;
        if (!held.name) held.name = internScriptName(routineName(it));
        if (!call(it, enumeratorClass(), "MoveNext", &more, held.name)) co_return;
        // MoveNext's bool comes back boxed; false means the iterator has finished.
        if (!more || !*static_cast<MonoBoolean*>(mono_object_unbox(more))) co_return;
        MonoObject* current = nullptr;
        if (!call(it, enumeratorClass(), "get_Current", &current, held.name)) co_return;
        if (!current) {
            co_await nextFrame();
            continue;
        }
        MonoClass* k = mono_object_get_class(current);
        std::string name = mono_class_get_name(k);
        // Without the image check, a module's own class named "WaitSeconds" would be taken for the
        // host's.
        const bool hostType = mono_class_get_image(k) == domain->hostImage();
        if (hostType && name == "WaitSeconds") {
            float seconds = 0;
            mono_field_get_value(current, mono_class_get_field_from_name(k, "seconds"), &seconds);
            co_await waitSeconds(std::isnan(seconds) ? 0.0f : seconds);  // a NaN set on the field would never end
        } else if (hostType && name == "EndOfFrame") {
            co_await endOfFrame();
        } else if (YieldWait wait = hostType ? yieldWaitOf(name) : nullptr) {
            co_await waitUntil(wait(current));
        } else if (isEnumerator(current)) {
            // The nested task owns the new handle. Its TaskHandle is stored before the wait, so
            // the destructor can stop it if this task ends meanwhile.
            held.inner = owner->startTask(runScriptIterator(owner, domain, mono_gchandle_new(current, 0)));
            co_await held.inner;
            held.inner = {};
        } else {
            // Any other object, such as a boxed number, waits one frame just as null does.
            co_await nextFrame();
        }
    }
}

}  // namespace hm
