// The main thread's synchronization context for script code (managed/HostApi/Async.cs): what an
// `await` started on the main thread leaves to run later is posted to it, and a component of the
// start scene runs it once a frame, between frames like the dispatcher's queue, as a watched call
// into script code (the time limit interrupts a continuation that does not return).
#pragma once

#include <cstdint>

#include "platform/scene/component.h"

namespace hm {

class Node;
class ScriptDomain;

// Runs the context of one domain generation; once that domain is gone it removes itself.
class MainThreadContextPump : public Component {
public:
    void onFrame() override;
    std::uint64_t generation() const { return generation_; }

private:
    friend void installMainThreadContext(ScriptDomain& domain, Node& holder);
    std::uint64_t generation_ = 0;
    void* runPending_ = nullptr;  // the managed RunPending (a MonoMethod)
    bool afterEntry_ = false;
};

// On the main thread, before the module's first code runs: makes the domain's context the main
// thread's and adds its pump to `holder` (a node of the start scene). A holder that already
// pumps this generation keeps its pump.
void installMainThreadContext(ScriptDomain& domain, Node& holder);

}  // namespace hm
