// A parameterless delegate of script code held by the host as a callback: kept alive by a GC
// handle, called in its domain (a call after the domain is gone does nothing), and a failure
// raises ScriptError with the managed stack trace.
#pragma once

#include <cstdint>
#include <functional>

typedef struct _MonoObject MonoObject;

namespace hm {

class ScriptDomain;

std::function<void()> managedAction(ScriptDomain& domain, MonoObject* delegate);

// Attaches a thread other than the main one to the runtime for as long as it lives (nested
// scopes attach once). A thread left attached would keep the domain from unloading.
class ScriptThreadScope {
public:
    explicit ScriptThreadScope(ScriptDomain& domain);
    ~ScriptThreadScope();
    ScriptThreadScope(const ScriptThreadScope&) = delete;
    ScriptThreadScope& operator=(const ScriptThreadScope&) = delete;

private:
    bool counted_ = false;
};

// A delegate with arguments, called with the given argument pointers (as the runtime takes them).
// It may be called from any thread: a thread that is not yet known to the runtime is attached.
// A failure raises ScriptError.
class ManagedDelegate {
public:
    ManagedDelegate(ScriptDomain& domain, MonoObject* delegate);
    ~ManagedDelegate();
    ManagedDelegate(const ManagedDelegate&) = delete;
    ManagedDelegate& operator=(const ManagedDelegate&) = delete;
    void call(void** args) const;
    ScriptDomain& domain() const { return *domain_; }

private:
    ScriptDomain* domain_;
    std::uint32_t handle_;
};

}  // namespace hm
