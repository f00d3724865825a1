/*
 * Passes subscriptions and emitted events to a single hub, which is built on first use and lasts
 * until the program ends.
 */
#include "launcher/launch_events.h"

namespace hm {

namespace {
EventHub<LaunchEvent>& hub() {
    static EventHub<LaunchEvent> events;
    return events;
}
}  // namespace

Subscription LaunchEvents::subscribe(std::function<void(const LaunchEvent&)> handler) {
    return hub().subscribe(std::move(handler));
}

void LaunchEvents::emit(LaunchEvent::Kind kind) { hub().emit(LaunchEvent{kind}); }

}  // namespace hm
