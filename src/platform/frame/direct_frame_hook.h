// A per-frame hook that the frame loop calls straight from its list of the active components,
// without reaching into each component: a plain function and the few words it reads, taken
// when the list is made. Components of one kind that lie next to each other in scene order are
// run by one call of that function, which goes through them in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hm {

class Component;
struct DirectFrameEntry;

// A run of neighbouring entries of one kind, and what ends it early.
struct DirectFrameRun {
    const DirectFrameEntry* entries;
    std::size_t count;
    // How many have run. Raised after each one, so that when a hook throws, entries[done] is
    // the component that threw.
    std::size_t done = 0;
    const bool* shutDown;              // the application has ended
    const std::uint64_t* changeEpoch;  // the scene's, now
    std::uint64_t epoch;               // the scene's when the list was made

    // Whether the next one may run without a look at its component: nothing was ended, hidden,
    // moved or added since the list was made.
    bool goOn() const { return !*shutDown && *changeEpoch == epoch; }
};

struct DirectFrameHook {
    // Runs entries[done..count) in order while goOn() holds. It returns at an entry that it
    // cannot run (without running it): the frame loop calls that component's onFrame instead.
    using Run = void (*)(DirectFrameRun& run);
    Run run = nullptr;
    // What the hook reads of its component; the words must stay true until the scene next
    // notes a change.
    std::uintptr_t words[4] = {};
};

struct DirectFrameEntry {
    Component* component;
    DirectFrameHook hook;
};

}  // namespace hm
