// A component: behaviour attached to a scene node. Hooks, in the order they can run:
//   onCreate    when the component is added to its node (for a template, once the whole
//               instance is built and its fields are set)
//   onFirstRun  once, before the first onFrame, in the first frame in which its node is active
//   onFrame     every frame while its node is active
//   onDestroy   when its destruction (or its node's) takes effect, at the end of a frame
//   onQuit      when the application quits, before everything is destroyed
// A component owns its stepwise tasks and timed repetitions; they end when it is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/frame/direct_frame_hook.h"
#include "platform/tasks/task.h"

namespace hm {

class Node;
class Scene;
struct TaskState;
struct Repetition;

class Component : public Object {
public:
    Node* node() const { return node_; }
    Scene* scene() const;

    // Asks for destruction at the end of the frame.
    void destroy();

    // Stepwise tasks (see task.h).
    TaskHandle startTask(Task task);
    void stopTask(const TaskHandle& handle);
    void stopAllTasks();

    // Timed repetitions (see repetition_scheduler.h).
    void repeat(std::string name, float delay, float interval, std::function<void()> step);
    void cancelRepeat(const std::string& name);
    void cancelAllRepeats();
    bool isRepeating(const std::string& name) const;

    // Runs onCreate if it has not run yet; used when building template instances.
    void runCreationHook();

protected:
    virtual void onCreate() {}
    virtual void onFirstRun() {}
    virtual void onFrame() {}
    virtual void onDestroy() {}
    virtual void onQuit() {}
    // The component's per-frame hook as a direct call (direct_frame_hook.h), when it has one
    // (none by default: the frame loop calls onFrame). Asked when the frame loop collects the
    // active components; many components each pay a cache miss or two for their own memory.
    virtual DirectFrameHook directFrameHook() const { return {}; }

private:
    friend class Node;
    friend class Scene;
    friend class FrameLoop;
    friend class TaskScheduler;
    friend class RepetitionScheduler;

    // What the frame pass reads of every component comes first and stays small (the flags sit in
    // the object header's spare bytes); the stepwise tasks and timed repetitions, which most
    // components never start, live in a block of their own made on first use.
    struct Work {
        std::vector<std::shared_ptr<TaskState>> tasks;
        std::vector<std::shared_ptr<Repetition>> repetitions;
    };
    Work& work() {
        if (!work_) work_ = std::make_unique<Work>();
        return *work_;
    }

    bool created_ = false;
    bool firstRunDone_ = false;
    Node* node_ = nullptr;
    std::unique_ptr<Work> work_;
};

}  // namespace hm
