/*
 * Carries messages from the threads that post them to components of the node tree. post appends to
 * a queue under a mutex; deliver swaps that queue into a local batch and then, with the lock
 * released, looks up each node by name and offers the message to its receivers.
 */
#include "platform/scene/node_messages.h"

#include <exception>

#include "platform/scene/scene.h"
#include "platform/system/log.h"

namespace hm {

void NodeMessages::post(std::string node, std::string operation, std::string argument) {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(node), std::move(operation), std::move(argument)});
}

std::size_t NodeMessages::pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

namespace {

void deliverOne(const Scene& scene, const NodeMessages::Message& m) {
    Node* node = scene.find(m.node);
    if (!node) {
        Log::info("messages: no node \"" + m.node + "\" for " + m.operation + "; dropped");
        return;
    }
    // The receivers are collected first: one of them may add or remove components.
    std::vector<std::shared_ptr<Component>> receivers;
    for (auto& c : node->components())
        if (c->alive() && dynamic_cast<MessageReceiver*>(c.get())) receivers.push_back(c);
    bool taken = false;
    for (auto& c : receivers) {
        if (!c->alive()) continue;
        try {
            // The call stands left of ||, so a later receiver still gets the message after an
            // earlier one took it.
            taken = dynamic_cast<MessageReceiver*>(c.get())->receiveMessage(m.operation, m.argument) || taken;
        } catch (const std::exception& e) {
            // A receiver that throws counts as having taken the message, so the line about nothing
            // taking it is not logged as well.
            taken = true;
            Log::error("messages: " + m.operation + " on \"" + m.node + "\" failed: " + e.what());
        } catch (...) {
            taken = true;
            Log::error("messages: " + m.operation + " on \"" + m.node + "\" failed");
        }
    }
    if (!taken) Log::info("messages: nothing on node \"" + m.node + "\" takes " + m.operation + "; dropped");
}

}  // namespace

void NodeMessages::deliver(const Scene& scene) {
    std::vector<Message> batch;
    {
        // Held for the swap alone: a receiver that posts from inside receiveMessage would
        // otherwise block on this mutex.
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& m : batch) deliverOne(scene, m);
}

}  // namespace hm
