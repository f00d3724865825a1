// Messages to scene nodes by name: any thread may post one (a node name, an operation and a text
// argument); the frame loop delivers them on the main thread between frames, to the components
// of the first active node of that name that take messages. A message for a node that no longer
// exists is dropped with a log line. Arguments are never logged: they may carry secrets.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace hm {

class Scene;

// A component that takes messages addressed to its node. Returns whether the operation is one
// of its own.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual bool receiveMessage(const std::string& operation, const std::string& argument) = 0;
};

class NodeMessages {
public:
    struct Message {
        std::string node;
        std::string operation;
        std::string argument;
    };

    // Any thread.
    void post(std::string node, std::string operation, std::string argument = {});
    std::size_t pendingCount() const;

    // Main thread (the frame loop): delivers what was posted before the call, in the order of
    // posting. Messages posted while it runs wait for the next delivery.
    void deliver(const Scene& scene);

private:
    mutable std::mutex mutex_;
    std::vector<Message> queue_;
};

}  // namespace hm
