// The game-server session's progress as events: the gateway naming the connector, the
// connector's entry, and the module's requests, their answers and the server's pushes, for
// whoever watches the client (the demo counts and orders them); the log keeps its own lines for
// people. A request's answer and a push are emitted on the main thread as they reach the module,
// the connect's steps on the session's client thread.
#pragma once

#include <functional>
#include <string>

#include "platform/system/event_hub.h"

namespace hm {

struct SessionEvent {
    enum class Kind {
        ConnectorNamed,  // the gateway named the connector (route: "gate.entry.enter")
        Entered,         // the connector accepted the entry: the session is up
        RequestSent,     // the module sent a request on `route`
        Answered,        // the answer to the module's request on `route`, with its `code`
        Pushed,          // the server pushed on `route`, to the module's listener
    };
    Kind kind;
    std::string route;
    int code = 0;  // Answered: the answer's "code" (0 when it has none)
};

class SessionEvents {
public:
    static Subscription subscribe(std::function<void(const SessionEvent&)> handler);
    static bool watched();  // whether anyone listens (an answer's code is read only then)
    static void emit(const SessionEvent& event);
};

}  // namespace hm
