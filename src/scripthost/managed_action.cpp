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

void ManagedDelegate::call(void** args) const {
    if (ScriptDomain::current() != domain_) return;
    mono_thread_attach(domain_->raw());
    MonoObject* exception = nullptr;
    mono_runtime_delegate_invoke(mono_gchandle_get_target(handle_), args, &exception);
    if (exception) throw ScriptError(ScriptDomain::describe(exception));
}

}  // namespace hm
