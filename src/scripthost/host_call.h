// Every call that script code makes into the host passes through here. A host function is bound
// under its managed name ("Node::GetName") and the runtime calls it through a guard made for it,
// which lets the call through only on the main thread: script threads, tasks of the thread pool
// and finalizers get an InvalidOperationException naming the member, never a scene they race on.
#pragma once

#include <type_traits>

namespace hm {

namespace detail {
inline thread_local bool scriptMainThread = false;
}

// Whether this is the thread that runs the frames and owns the scene (the one that started the
// script runtime). Inline: every host call and every call into script code asks.
inline bool onScriptMainThread() { return detail::scriptMainThread; }
inline void markScriptMainThread() { detail::scriptMainThread = true; }

// Raises the main-thread rule for the member into the calling script code.
void refuseOffMainThread(const char* managedName);

// Registers a function as the internal call "Hollowmere.Host.<managedName>".
void registerHostCall(const char* managedName, const void* function);

template <auto F>
struct HostCall;

template <class R, class... A, R (*F)(A...)>
struct HostCall<F> {
    static inline const char* managedName = "";
    static R call(A... args) {
        if (!onScriptMainThread()) [[unlikely]] {
            refuseOffMainThread(managedName);
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return F(args...);
    }
};

template <auto F>
void bindHostCall(const char* managedName) {
    HostCall<F>::managedName = managedName;
    registerHostCall(managedName, reinterpret_cast<const void*>(&HostCall<F>::call));
}

// The few host calls made to be reached from any thread (the queue onto the main thread, the
// worker front) are bound as they are.
template <auto F>
void bindHostCallFromAnyThread(const char* managedName) {
    registerHostCall(managedName, reinterpret_cast<const void*>(F));
}

// What binds the host calls: handed over at start-up by the layer that knows the host types, and
// run once, when the runtime starts (or at once, when it has started already).
using HostCallInstaller = void (*)();
void setHostCallInstaller(HostCallInstaller installer);
void runHostCallInstaller();

}  // namespace hm
