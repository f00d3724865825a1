// The behaviour adaptor: a host component that carries a script object (an instance of a class
// of the module derived from the host API's Behaviour). When the component is created, first
// runs, runs each frame and is destroyed, it calls the script object's OnCreate, OnFirstRun,
// OnFrame and OnDestroy (found by name once, base classes included, and called through direct
// thunks; a missing one is skipped). While no script object is attached, the creation call does
// nothing.
#pragma once

#include <memory>

#include "platform/scene/component.h"

typedef struct _MonoObject MonoObject;
typedef struct _MonoMethod MonoMethod;

namespace hm {

class ScriptDomain;

class ScriptBehaviour : public Component {
public:
    ~ScriptBehaviour() override;

    void attach(ScriptDomain& domain, MonoObject* scriptObject);
    MonoObject* scriptObject() const;
    // The creation call, repeated after attaching.
    void forwardCreate() { call(onCreate_); }

    // A managed instance method without arguments, as a direct call: (this, &exception).
    using Thunk = void (*)(MonoObject*, MonoObject**);

protected:
    void onCreate() override { call(onCreate_); }
    void onFirstRun() override { call(onFirstRun_); }
    void onFrame() override { call(onFrame_); }
    void onDestroy() override { call(onDestroy_); }

private:
    void call(Thunk thunk);

    ScriptDomain* domain_ = nullptr;
    std::uint32_t handle_ = 0;  // GC handle of the script object
    Thunk onCreate_ = nullptr;
    Thunk onFirstRun_ = nullptr;
    Thunk onFrame_ = nullptr;
    Thunk onDestroy_ = nullptr;
};

}  // namespace hm
