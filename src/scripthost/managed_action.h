// A parameterless delegate of script code held by the host as a callback: kept alive by a GC
// handle and called in the domain generation it was made in; a call after that domain is gone
// does nothing (noted once in the log). A failure is logged through the script failure log,
// naming the delegate's class and method, and does not reach the host code that called it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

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
// A failure raises ScriptError. Once its domain generation is gone, call() does nothing (noted
// once in the log).
class ManagedDelegate {
public:
    ManagedDelegate(ScriptDomain& domain, MonoObject* delegate);
    ~ManagedDelegate();
    ManagedDelegate(const ManagedDelegate&) = delete;
    ManagedDelegate& operator=(const ManagedDelegate&) = delete;
    void call(void** args) const;
    // The same for a delegate of one object argument and no result (a message body's callback),
    // through the runtime's native entry to the delegate's Invoke, made at the first call: a
    // fraction of what the reflective call costs, which counts for a callback of every message.
    // A delegate of another shape is called as call() calls it. Called on one thread at a time
    // (the main thread, where the session's delivery calls it).
    void callWith(MonoObject* arg) const;
    // Whether its domain is still there; domain() may be used only while it is.
    bool live() const;
    ScriptDomain& domain() const { return *domain_; }
    std::uint64_t generation() const { return generation_; }
    // "Namespace.Class.Method" of the delegate's target method, for log lines.
    const std::string& method() const { return method_; }

private:
    ScriptDomain* domain_;
    std::uint64_t generation_;
    std::uint32_t handle_;
    std::string method_;
    const char* name_;  // the same, for the watchdog
    mutable std::atomic<bool> staleNoted_{false};
    mutable void* entry_ = nullptr;  // callWith's native entry, once made
    mutable bool entryTried_ = false;
};

// "Namespace.Class.Method" of a delegate's target method.
std::string delegateMethodName(MonoObject* delegate);
// Notes once per holder that a script callback of an unloaded module was not called.
void noteStaleScriptCall(std::atomic<bool>& noted, const std::string& what, std::uint64_t generation);

}  // namespace hm
