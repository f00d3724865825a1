#include "scripthost/managed_action.h"

#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <memory>

#include "scripthost/script_runtime.h"

namespace hm {

namespace {
// Made in place only: a copy would free the handle twice.
struct Held {
    Held(std::uint32_t h, ScriptDomain* d) : handle(h), domain(d) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    std::uint32_t handle;
    ScriptDomain* domain;
    ~Held() {
        if (ScriptDomain::current() == domain) mono_gchandle_free(handle);
    }
};
}  // namespace

std::function<void()> managedAction(ScriptDomain& domain, MonoObject* delegate) {
    auto held = std::make_shared<Held>(mono_gchandle_new(delegate, 0), &domain);
    return [held] {
        if (ScriptDomain::current() != held->domain) return;
        MonoObject* exception = nullptr;
        mono_runtime_delegate_invoke(mono_gchandle_get_target(held->handle), nullptr, &exception);
        if (exception) throw ScriptError(ScriptDomain::describe(exception));
    };
}

ManagedDelegate::ManagedDelegate(ScriptDomain& domain, MonoObject* delegate)
    : domain_(&domain), handle_(mono_gchandle_new(delegate, 0)) {}

ManagedDelegate::~ManagedDelegate() {
    if (ScriptDomain::current() == domain_) mono_gchandle_free(handle_);
}

namespace {
thread_local int scopeDepth = 0;
thread_local MonoThread* attachedThread = nullptr;
}  // namespace

ScriptThreadScope::ScriptThreadScope(ScriptDomain& domain) {
    if (onRuntimeThread()) return;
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

void ManagedDelegate::call(void** args) const {
    if (ScriptDomain::current() != domain_) return;
    ScriptThreadScope scope(*domain_);
    MonoObject* exception = nullptr;
    mono_runtime_delegate_invoke(mono_gchandle_get_target(handle_), args, &exception);
    if (exception) throw ScriptError(ScriptDomain::describe(exception));
}

}  // namespace hm
