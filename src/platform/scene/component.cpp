/*
 * Forwards a component's requests to its scene, which holds the task and repetition schedulers and
 * the destruction queue. The component passes itself along as the owner, so work can be stopped
 * owner by owner. Without a node there is no scene, and the requests then have no effect;
 * startTask also logs an error.
 */
#include "platform/scene/component.h"

#include <exception>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"

namespace hm {

Scene* Component::scene() const { return node_ ? node_->scene() : nullptr; }

void Component::destroy() {
    // A second request, or one for a component without a node, is dropped, so the scene is asked
    // once and scene() below has a node to go through.
    if (destroyed_ || destroyPending_ || !node_) return;
    destroyPending_ = true;
    scene()->requestDestroy(*this);
}

TaskHandle Component::startTask(Task task) {
    if (!scene()) {
        Log::error("cannot start a task on a destroyed " + typeNameOf(*this));
        return {};
    }
    return scene()->tasks().start(*this, std::move(task));
}

void Component::stopTask(const TaskHandle& handle) {
    auto s = handle.state();
    // A handle to another component's task is ignored: a component can stop just its own.
    if (s && s->owner == this && scene()) scene()->tasks().stop(handle);
}

void Component::stopAllTasks() {
    if (scene()) scene()->tasks().stopAllOf(*this);
}

void Component::repeat(std::string name, float delay, float interval, std::function<void()> step) {
    if (scene()) scene()->repetitions().add(*this, std::move(name), delay, interval, std::move(step));
}

void Component::cancelRepeat(const std::string& name) {
    if (scene()) scene()->repetitions().cancel(*this, name);
}

void Component::cancelAllRepeats() {
    if (scene()) scene()->repetitions().cancelAllOf(*this);
}

bool Component::isRepeating(const std::string& name) const {
    return scene() && scene()->repetitions().has(*this, name);
}

void Component::runCreationHook() {
    if (created_ || destroyed_) return;
    // Set before the call, so a hook that throws or comes back here is not run a second time.
    // Exceptions are logged and stop here, leaving the component attached.
    created_ = true;
    try {
        onCreate();
    } catch (const std::exception& e) {
        Log::error("creation of " + typeNameOf(*this) + " failed: " + e.what());
    } catch (...) {
        Log::error("creation of " + typeNameOf(*this) + " failed");
    }
}

}  // namespace hm
