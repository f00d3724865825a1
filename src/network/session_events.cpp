/*
 * Passes its three static calls on to one event hub shared by the whole process.
 */
#include "network/session_events.h"

namespace hm {

namespace {
EventHub<SessionEvent>& hub() {
    // Built on first use, so callers need no set-up.
    static EventHub<SessionEvent> events;
    return events;
}
}  // namespace

Subscription SessionEvents::subscribe(std::function<void(const SessionEvent&)> handler) {
    return hub().subscribe(std::move(handler));
}

bool SessionEvents::watched() { return hub().watched(); }

void SessionEvents::emit(const SessionEvent& event) { hub().emit(event); }

}  // namespace hm
