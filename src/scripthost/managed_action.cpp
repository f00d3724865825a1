/*
 * Lets host code hold a script delegate and call it later, though its domain may be unloaded in
 * between. Both holders keep a GC handle and the domain's generation, and check that generation
 * before each use of the handle. managedAction gives a plain callback that logs a failure itself,
 * while ManagedDelegate takes arguments, attaches the calling thread where needed and throws
 * ScriptError. In both, the watched call scope closes before the exception is described.
 */
#include "scripthost/managed_action.h"

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <memory>

#include "platform/system/log.h"
#include "scripthost/script_failures.h"
#include "scripthost/script_names.h"
#include "scripthost/script_runtime.h"

namespace hm {

// Falls back by steps: "?" for a null delegate, the delegate's own class name when the field or
// its target is not found.
std::string delegateMethodName(MonoObject* delegate) {
    if (!delegate) return "?";
    MonoClass* k = mono_object_get_class(delegate);
    // The runtime keeps the target method in the delegate's own field "method".
    MonoClassField* field = nullptr;
    // The field is declared in a base of the concrete delegate type, so the walk climbs until a
    // class has it.
    for (MonoClass* c = k; c && !field; c = mono_class_get_parent(c)) field = mono_class_get_field_from_name(c, "method");
    if (!field) return mono_class_get_name(k);
    MonoMethod* target = nullptr;
    mono_field_get_value(delegate, field, &target);
    if (!target) return mono_class_get_name(k);
    return qualifiedClassName(mono_method_get_class(target)) + "." + mono_method_get_name(target);
}

void noteStaleScriptCall(std::atomic<bool>& noted, const std::string& what, std::uint64_t generation) {
    // The exchange sets the flag and reads the old value in one step, so of several threads
    // arriving together just one logs.
    if (noted.exchange(true)) return;
    Log::error("script host: " + what + " belongs to an unloaded script module (generation " +
               std::to_string(generation) + "); not called");
}

namespace {
// Made in place only: a copy would free the handle twice.
struct Held {
    // Members are initialized in the order they are declared: `name` is made from the member
    // `method`, so `method` must stay declared before it.
    Held(std::uint32_t h, std::uint64_t g, std::string m)
        : handle(h), generation(g), method(std::move(m)), name(internScriptName(method)) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    std::uint32_t handle;
    std::uint64_t generation;
    std::string method;
    const char* name;  // the same, for the watchdog
    std::atomic<bool> staleNoted{false};
    ~Held() {
        // A handle is freed only while its generation lives; once the domain is gone, its number
        // is no longer ours to free.
        if (ScriptDomain::live(generation)) mono_gchandle_free(handle);
    }
};
}  // namespace

std::function<void()> managedAction(ScriptDomain& domain, MonoObject* delegate) {
    // std::function must be copyable and Held is not, so the copies share one Held: the handle is
    // freed once, with the last copy, and the stale note is shared too.
    auto held = std::make_shared<Held>(mono_gchandle_new(delegate, 0), domain.generation(), delegateMethodName(delegate));
    return [held] {
        if (!ScriptDomain::live(held->generation)) {
            noteStaleScriptCall(held->staleNoted, held->method, held->generation);
            return;
        }
        MonoObject* exception = nullptr;
        {
            ScriptCallScope inScript(held->name);
            // The handle is not pinned, so the collector may move the delegate; its address is
            // fetched anew for each call. This path attaches no thread: the caller's must already
            // be known to the runtime.
            mono_runtime_delegate_invoke(mono_gchandle_get_target(held->handle), nullptr, &exception);
        }
        if (exception) {
            afterFailedScriptCall();
            reportScriptFailure(held->method, ScriptDomain::describe(exception));
        }
    };
}

// As in Held, `name_` is made from `method_` and relies on the order of declaration. The domain is
// kept as a bare pointer, so it is used only after live() says yes.
ManagedDelegate::ManagedDelegate(ScriptDomain& domain, MonoObject* delegate)
    : domain_(&domain),
      generation_(domain.generation()),
      handle_(mono_gchandle_new(delegate, 0)),
      method_(delegateMethodName(delegate)),
      name_(internScriptName(method_)) {}

ManagedDelegate::~ManagedDelegate() {
    if (ScriptDomain::live(generation_)) mono_gchandle_free(handle_);
}

bool ManagedDelegate::live() const { return ScriptDomain::live(generation_); }

namespace {
// Counted per thread, so a scope must end on the thread that opened it. With two nested scopes the
// depth goes 0, 1, 2, 1, 0: the first step attaches and the last detaches.
thread_local int scopeDepth = 0;
thread_local MonoThread* attachedThread = nullptr;
}  // namespace

ScriptThreadScope::ScriptThreadScope(ScriptDomain& domain) {
    if (onScriptMainThread()) return;  // the thread that started the runtime stays attached
    counted_ = true;
    if (scopeDepth++ == 0) attachedThread = mono_thread_attach(domain.raw());
}

ScriptThreadScope::~ScriptThreadScope() {
    if (!counted_) return;
    if (--scopeDepth == 0 && attachedThread) {
        mono_thread_detach(attachedThread);
        attachedThread = nullptr;
    }
}

// Whether a delegate's Invoke takes one object and gives nothing, as callWith's entry calls it.
bool takesOneObject(MonoMethod* invoke) {
    // callWith casts the entry to one fixed signature, so a mismatch would corrupt the call. An
    // `Action<string>` fits; one taking an int, an array or a List, or a delegate that returns a
    // value, does not and goes through call().
    MonoMethodSignature* sig = invoke ? mono_method_signature(invoke) : nullptr;
    if (!sig || mono_signature_get_param_count(sig) != 1 || mono_type_get_type(mono_signature_get_return_type(sig)) != MONO_TYPE_VOID)
        return false;
    void* iter = nullptr;
    MonoType* param = mono_signature_get_params(sig, &iter);
    int t = param ? mono_type_get_type(param) : 0;
    return !mono_signature_param_is_out(sig, 0) && !mono_type_is_byref(param) &&
           (t == MONO_TYPE_CLASS || t == MONO_TYPE_OBJECT || t == MONO_TYPE_STRING);
}

void ManagedDelegate::callWith(MonoObject* arg) const {
    if (!live()) {
        noteStaleScriptCall(staleNoted_, method_, generation_);
        return;
    }
    MonoObject* delegate = mono_gchandle_get_target(handle_);
    if (!entryTried_) {
        // Set before the attempt, so a delegate of an unfit shape is examined once and not at each
        // message.
        entryTried_ = true;
        MonoMethod* invoke = mono_get_delegate_invoke(mono_object_get_class(delegate));
        if (takesOneObject(invoke)) entry_ = mono_method_get_unmanaged_thunk(invoke);
    }
    if (!entry_) {
        void* args[] = {arg};
        call(args);
        return;
    }
    ScriptThreadScope scope(*domain_);
    MonoException* exception = nullptr;
    {
        // `direct` marks a call through the thunk; the exception hook in main_thread_end.cpp asks
        // for such calls to let an interruption end in the thunk's handler.
        ScriptCallScope inScript(name_, nullptr, /*direct=*/true);
        // Invoke is an instance method, so the thunk takes the delegate itself first, then the
        // argument, then the place for the exception.
        reinterpret_cast<void (*)(MonoObject*, MonoObject*, MonoException**)>(entry_)(delegate, arg, &exception);
    }
    if (exception) {
        afterFailedScriptCall();
        // The text is built while `scope` still keeps the thread attached; unwinding detaches it
        // afterwards.
        throw ScriptError(ScriptDomain::describe(reinterpret_cast<MonoObject*>(exception)));
    }
}

// A stale call returns as a successful one does, and the delegate's result is dropped; a caller
// that must tell the difference asks live().
void ManagedDelegate::call(void** args) const {
    if (!live()) {
        noteStaleScriptCall(staleNoted_, method_, generation_);
        return;
    }
    ScriptThreadScope scope(*domain_);
    MonoObject* exception = nullptr;
    {
        ScriptCallScope inScript(name_);
        mono_runtime_delegate_invoke(mono_gchandle_get_target(handle_), args, &exception);
    }
    if (exception) {
        afterFailedScriptCall();
        throw ScriptError(ScriptDomain::describe(exception));
    }
}

}  // namespace hm
