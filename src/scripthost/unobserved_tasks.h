// The report of faulted tasks that nobody awaited (managed/HostApi/Async.cs subscribes to the
// runtime's event for them). Subscribing sets up the runtime's task scheduler and compiles the
// handler, which the module's entry need not wait for: such a task is only ever reported by a
// finalizer, so the subscription is made before the first finalizer of the domain's objects runs,
// or once the entry has run on the main thread, whichever comes first.
#pragma once

#include <cstdint>

namespace hm {

class ScriptDomain;

// Before the module's first code: the domain's subscription is made at the first of the two.
void watchUnobservedTasksSoon(ScriptDomain& domain);
// On the main thread, after the module's entry: the subscription of that domain generation, if
// no finalizer has made it yet.
void watchUnobservedTasksNow(std::uint64_t generation);
// The domain is going: a subscription still waiting for it is dropped.
void forgetUnobservedTasksWatch(std::uint64_t generation);

}  // namespace hm
