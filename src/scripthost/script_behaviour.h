// The behaviour adaptor: a host component that carries a script object (an instance of a class
// of the module derived from the host API's Behaviour). When the component is created, first
// runs, runs each frame and is destroyed, it calls the script object's OnCreate, OnFirstRun,
// OnFrame and OnDestroy (found by name once, base classes included; a missing one is skipped).
// OnFrame is called through a direct thunk. The others go through the runtime's invoke: they run
// inside script code too (AddComponent, Destroy), and only the invoke keeps an abort of the main
// thread inside the call wherever it is made (out of a thunk called under script code it unwinds
// past the host's frames to the script code below; one with none below ends in the thunk, see
// main_thread_end.h). While no script object is attached, the creation call does nothing. An
// adaptor belongs to the domain generation it was attached in: once that domain is gone it calls
// nothing.
#pragma once

#include <mono/metadata/object.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "scripthost/script_runtime.h"


namespace hm {

class ScriptBehaviour final : public Component {
public:
    ~ScriptBehaviour() override;

    void attach(ScriptDomain& domain, MonoObject* scriptObject);
    // The script object while its domain is live, else null.
    MonoObject* scriptObject() const;
    std::uint64_t generation() const { return generation_; }
    // The script class's full name ("Hollowmere_HotFix.Game.GameScreen"), for log lines.
    const std::string& scriptClass() const { return scriptClass_; }
    // The creation call, repeated after attaching. A failure raises ScriptError.
    void forwardCreate();

    // Ends the component because its module is being unloaded: its tasks and repetitions stop
    // (their iterators are disposed), its OnDestroy runs now, the script object is let go and
    // the component is destroyed at the end of the frame.
    void retire();

    // A managed instance method without arguments, as a direct call: (this, &exception).
    using Thunk = void (*)(MonoObject*, MonoObject**);

protected:
    void onCreate() override { call(onCreate_, "OnCreate"); }
    void onFirstRun() override { call(onFirstRun_, "OnFirstRun"); }
    void onFrame() override { call(onFrame_, "OnFrame"); }
    void onDestroy() override { call(onDestroy_, "OnDestroy"); }
    // OnFrame straight from the frame loop's list: the thunk, the handle, the generation and the
    // class name are copied there, so a frame of many script components does not fetch each
    // adaptor. Attaching and retiring tell the scene, which has the list made again.
    DirectFrameHook directFrameHook() const override;

private:
    // Calls the hook; a failure is reported through the script failure log (named by class and
    // method, repeated failures counted), not thrown. Inline: it is the per-frame call.
    void call(Thunk thunk, const char* method) {
        if (!thunk || !callable()) return;
        if (MonoObject* exception = invoke(thunk, handle_, scriptClassName_, method)) [[unlikely]]
            failed(method, exception);
    }
    void call(MonoMethod* m, const char* method) {
        if (!m || !callable()) return;
        if (MonoObject* exception = invoke(m, method)) failed(method, exception);
    }
    MonoObject* invoke(MonoMethod* m, const char* method);
    // The watched call itself; returns the managed exception, if one was thrown.
    static MonoObject* invoke(Thunk thunk, std::uint32_t handle, const char* owner, const char* method) {
        MonoObject* exception = nullptr;
        ScriptCallScope inScript(owner, method, /*direct=*/true);
        thunk(mono_gchandle_get_target(handle), &exception);
        return exception;
    }
    static void runFrames(DirectFrameRun& run);
    void failed(const char* method, MonoObject* exception);
    // Whether the script object can be called: attached, and its domain still live (the check
    // every per-frame call makes, kept inline; a stale one is said once).
    bool callable() { return handle_ && (ScriptDomain::live(generation_) || noteStale()); }
    bool noteStale();
    void detach();
    // What the frame loop copied of this adaptor is out of date: the scene collects again.
    void noteChanged();

    // What a per-frame call reads comes first, together: with many components a frame is paid in
    // cache lines, not in instructions.
    std::uint64_t generation_ = 0;
    std::uint32_t handle_ = 0;  // GC handle of the script object
    bool staleNoted_ = false;
    Thunk onFrame_ = nullptr;
    const char* scriptClassName_ = nullptr;  // scriptClass_, for the watchdog
    MonoMethod* onCreate_ = nullptr;
    MonoMethod* onFirstRun_ = nullptr;
    MonoMethod* onDestroy_ = nullptr;
    std::string scriptClass_;
};

// Retires every script component of that domain generation (see ScriptBehaviour::retire).
void retireScriptComponents(std::uint64_t generation);

}  // namespace hm
