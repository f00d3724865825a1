// The embedded .NET runtime (Mono). The runtime starts once per process, on first use; each
// ScriptDomain is a child app domain holding the host API assembly and, once loaded, the script
// module. Calls into managed code that fail raise ScriptError with the managed exception's text
// and stack trace (file and line when the module's symbols were loaded).
//
// Domains are told apart by their generation (1, 2, ... in the order made), never by address: a
// new domain may sit where an unloaded one was. Whatever holds script code (adaptors, actions,
// delegates, tasks) keeps the generation it was made in and does nothing once that is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripthost/host_call.h"
#include "scripthost/script_registrations.h"
#include "scripthost/script_watchdog.h"

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoImage MonoImage;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoMethod MonoMethod;

namespace hm {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptDomain {
public:
    // Where the host API assembly is read from (set once at start-up; defaults to the build's).
    static std::string hostApiPath;

    ScriptDomain();   // a new, empty domain, made current, with the host API loaded
    ~ScriptDomain();  // unloads the domain
    ScriptDomain(const ScriptDomain&) = delete;
    ScriptDomain& operator=(const ScriptDomain&) = delete;

    // The domain of the most recently created live ScriptDomain (null when there is none).
    static ScriptDomain* current() { return current_; }
    std::uint64_t generation() const { return generation_; }
    // Whether the domain of that generation is the current one (false for 0).
    static bool live(std::uint64_t generation) {
        return generation != 0 && liveGeneration_.load(std::memory_order_acquire) == generation;
    }
    // The domain of that generation while it is live, else null.
    static ScriptDomain* of(std::uint64_t generation) { return live(generation) ? current_ : nullptr; }

    // Loads the module image, with its symbols (portable PDB or mdb bytes) when given. The image
    // is checked first (module_image_check.h). Throws ScriptError when the bytes are damaged or
    // not a loadable assembly; `name` says in that error where the bytes came from.
    // Mistakes in its script components that leave code unrun are logged as warnings
    // (module_author_checks.h); the module loads all the same.
    void LoadAssembly(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>* symbols = nullptr,
                      const std::string& name = "the module");
    bool hasModule() const { return module_ != nullptr; }

    // Invokes a static method found by the type's full name, the method's name and the number of
    // arguments. A missing type or method does nothing and returns false. An argument that the
    // method's parameter does not accept, or a managed exception, raises ScriptError.
    bool Invoke(const std::string& typeFullName, const std::string& method, const std::vector<MonoObject*>& args);

    // What the host has declared to this domain (filled by the launcher before the module runs).
    ScriptRegistrations registrations;

    MonoDomain* raw() const { return domain_; }
    MonoImage* hostImage() const { return hostImage_; }
    MonoImage* moduleImage() const { return moduleImage_; }  // null before a module is loaded
    MonoClass* hostClass(const char* name) const;  // a class of the host API ("Node")

    // The text of a managed exception, with its stack trace.
    static std::string describe(MonoObject* exception);

private:
    static inline ScriptDomain* current_ = nullptr;
    static inline std::atomic<std::uint64_t> liveGeneration_{0};
    std::uint64_t generation_ = 0;
    MonoDomain* domain_ = nullptr;
    MonoImage* hostImage_ = nullptr;
    MonoAssembly* module_ = nullptr;
    MonoImage* moduleImage_ = nullptr;
};

// Marks a call from the host into script code on this thread, so that the host can tell when
// script code is on the stack (a module must not be unloaded under its own running code). The
// outermost call on the main thread is watched (script_watchdog.h); owner and method name it.
class ScriptCallScope {
public:
    // `direct`: the call goes through a thunk, not the runtime's invoke.
    explicit ScriptCallScope(const char* owner = nullptr, const char* method = nullptr, bool direct = false)
        : watched_(depth_++ == 0 && onScriptMainThread()) {
        if (depth_ == 1) direct_ = direct;
        if (watched_) enterWatchedCall(owner, method);
    }
    ~ScriptCallScope() {
        if (--depth_ == 0) direct_ = false;
        if (watched_) leaveWatchedCall();
    }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;
    static bool active() { return depth_ > 0; }
    // Whether the only call into script code on this thread's stack is a direct one: the thunk's
    // own handler is then the last one an exception can meet.
    static bool onlyDirectCall() { return depth_ == 1 && direct_; }

private:
    const bool watched_;  // the outermost call on the main thread: it is asked once, not twice
    static inline thread_local int depth_ = 0;
    static inline thread_local bool direct_ = false;
};

// After a call into script code came back with an exception. An abort still requested of the main
// thread once its outermost call has ended (script code's own Thread.Abort, or an interruption the
// host's frames passed on as another exception) is cleared: left, it would come back in the next
// call, and the watchdog could not interrupt again.
inline void afterFailedScriptCall() {
    if (onScriptMainThread() && !ScriptCallScope::active()) watched::clearInterruption();
}

// Starts the runtime if it has not started (also done by the first ScriptDomain).
void startScriptRuntime();

}  // namespace hm
