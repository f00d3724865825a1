/*
 * Ties a managed script object to a host component and carries the component's lifecycle calls
 * into it. Attaching takes a GC handle, looks the hooks up once and lists the adaptor; after that
 * OnFrame runs through a thunk the frame loop has copied, the other hooks through the runtime's
 * invoke. Handle and method pointers mean something only while the generation stored with them is
 * live, so callers check that first. Retiring a generation goes through the list and must happen
 * before its domain stops being live, or no OnDestroy would run.
 */
#include "scripthost/script_behaviour.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <vector>

#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "scripthost/script_failures.h"
#include "scripthost/script_names.h"
#include "scripthost/script_runtime.h"

namespace hm {

namespace {

// Searches from the object's own class upwards, so the most derived declaration wins; null means
// the hook is skipped.
MonoMethod* methodFor(MonoObject* obj, const char* name) {
    for (MonoClass* k = mono_object_get_class(obj); k; k = mono_class_get_parent(k))
        if (MonoMethod* m = mono_class_get_method_from_name(k, name, 0)) {
            MonoMethod* virt = mono_object_get_virtual_method(obj, m);
            return virt ? virt : m;
        }
    return nullptr;
}

ScriptBehaviour::Thunk thunkFor(MonoObject* obj, const char* name) {
    MonoMethod* m = methodFor(obj, name);
    return m ? reinterpret_cast<ScriptBehaviour::Thunk>(mono_method_get_unmanaged_thunk(m)) : nullptr;
}

// Every adaptor that has a script object attached, so that an unloading domain can end its own.
std::vector<std::weak_ptr<Object>>& attached() {
    // Weak, so the list keeps no component alive; expired entries stay until a sweep.
    static std::vector<std::weak_ptr<Object>> all;
    return all;
}

void remember(ScriptBehaviour& adaptor) {
    auto& all = attached();
    // Sweeping only when the push would reallocate spreads the cost: at 64 of 64 with 40 expired,
    // 24 remain and nothing grows.
    if (all.size() >= 64 && all.size() == all.capacity())  // drop the ones gone before growing
        std::erase_if(all, [](const std::weak_ptr<Object>& w) { return w.expired(); });
    all.push_back(adaptor.weak_from_this());
}

}  // namespace

ScriptBehaviour::~ScriptBehaviour() { detach(); }

void ScriptBehaviour::detach() {
    // A handle whose domain is gone is dropped without calling the runtime.
    if (handle_ && ScriptDomain::live(generation_)) mono_gchandle_free(handle_);
    handle_ = 0;
    onFrame_ = nullptr;
    onCreate_ = onFirstRun_ = onDestroy_ = nullptr;
}

void ScriptBehaviour::noteChanged() {
    if (Scene* s = scene()) s->noteChange();
}

namespace {
// The words of the direct per-frame hook.
enum : std::size_t { kThunk, kHandle, kGeneration, kClassName };
// Their per-frame calls do nothing: the whole run is done.
void doNothing(DirectFrameRun& run) { run.done = run.count; }
}  // namespace

DirectFrameHook ScriptBehaviour::directFrameHook() const {
    // Without a script object or an OnFrame, the per-frame call does nothing (and says nothing).
    if (!handle_ || !onFrame_) return {&doNothing, {}};
    // The order must match the enum above, since runFrames reads the words by index.
    return {&ScriptBehaviour::runFrames,
            {reinterpret_cast<std::uintptr_t>(onFrame_), handle_, static_cast<std::uintptr_t>(generation_),
             reinterpret_cast<std::uintptr_t>(scriptClassName_)}};
}

// An entry that throws is reported and still counted; a stop leaves `done` at the first entry not
// run. With five entries and the domain gone before the third, it returns with done == 2.
void ScriptBehaviour::runFrames(DirectFrameRun& run) {
    for (; run.done < run.count && run.goOn(); ++run.done) {
        const DirectFrameEntry e = run.entries[run.done];  // a copy: the call may change the list
        // A domain that is gone: the adaptor's own call says so, once.
        if (!ScriptDomain::live(e.hook.words[kGeneration])) [[unlikely]]
            return;
        if (MonoObject* exception = invoke(reinterpret_cast<Thunk>(e.hook.words[kThunk]),
                                           static_cast<std::uint32_t>(e.hook.words[kHandle]),
                                           reinterpret_cast<const char*>(e.hook.words[kClassName]), "OnFrame"))
            [[unlikely]]
            static_cast<ScriptBehaviour*>(e.component)->failed("OnFrame", exception);
    }
}

void ScriptBehaviour::attach(ScriptDomain& domain, MonoObject* obj) {
    // Must come before generation_ is overwritten: the old handle is judged by the generation it
    // was made in.
    detach();
    generation_ = domain.generation();
    // Not pinned: the handle keeps the object alive but the collector may move it, so each call
    // fetches the target anew.
    handle_ = mono_gchandle_new(obj, 0);
    scriptClass_ = qualifiedClassName(mono_object_get_class(obj));
    scriptClassName_ = internScriptName(scriptClass_);
    onCreate_ = methodFor(obj, "OnCreate");
    onFirstRun_ = methodFor(obj, "OnFirstRun");
    onFrame_ = thunkFor(obj, "OnFrame");
    onDestroy_ = methodFor(obj, "OnDestroy");
    remember(*this);
    noteChanged();
}

MonoObject* ScriptBehaviour::scriptObject() const {
    return handle_ && ScriptDomain::live(generation_) ? mono_gchandle_get_target(handle_) : nullptr;
}

bool ScriptBehaviour::noteStale() {
    if (!staleNoted_) {
        staleNoted_ = true;
        Log::error("script host: " + scriptClass_ + " belongs to an unloaded script module (generation " +
                   std::to_string(generation_) + "); it does nothing");
    }
    // Always false, so that callable() can return it as its own answer.
    return false;
}

void ScriptBehaviour::forwardCreate() {
    if (!onCreate_ || !callable()) return;
    if (MonoObject* exception = invoke(onCreate_, "OnCreate")) {
        // Clears a pending abort first, because describing the exception runs managed code that
        // the abort would interrupt.
        afterFailedScriptCall();
        throw ScriptError(ScriptDomain::describe(exception));
    }
}

// Callers check callable() beforehand. The scope closes on return, which afterFailedScriptCall()
// relies on: it clears nothing while a call is active.
MonoObject* ScriptBehaviour::invoke(MonoMethod* m, const char* method) {
    MonoObject* exception = nullptr;
    ScriptCallScope inScript(scriptClassName_, method);
    mono_runtime_invoke(m, mono_gchandle_get_target(handle_), nullptr, &exception);
    return exception;
}

void ScriptBehaviour::failed(const char* method, MonoObject* exception) {
    afterFailedScriptCall();
    reportScriptFailure(scriptClass_ + "." + method, ScriptDomain::describe(exception));
}

void ScriptBehaviour::retire() {
    // An adaptor attached twice is listed twice; its second visit ends here.
    if (!handle_) return;
    stopAllTasks();
    cancelAllRepeats();
    call(onDestroy_, "OnDestroy");
    // Also clears onDestroy_, so the destruction requested below cannot run OnDestroy again.
    detach();
    noteChanged();
    destroy();
}

void retireScriptComponents(std::uint64_t generation) {
    // Strong references are gathered first, because retiring runs script code that may attach or
    // release components and so change the list.
    std::vector<std::shared_ptr<Object>> mine;
    for (auto& w : attached())
        if (auto o = w.lock(); o && static_cast<ScriptBehaviour*>(o.get())->generation() == generation) mine.push_back(o);
    for (auto& o : mine) static_cast<ScriptBehaviour*>(o.get())->retire();
    std::erase_if(attached(), [](const std::weak_ptr<Object>& w) { return w.expired(); });
}

}  // namespace hm
