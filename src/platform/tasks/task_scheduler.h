// Runs the stepwise tasks of one scene: starts them, keeps their waits and resumes them in the
// frame phases that the frame loop calls (resumeDue, then later resumeEndOfFrame).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tasks/task.h"

namespace hm {

class FrameClock;

struct TaskState : std::enable_shared_from_this<TaskState> {
    enum class Wait { None, Seconds, NextFrame, EndOfFrame, Until, OtherTask };

    Task::Handle handle;
    Component* owner = nullptr;
    TaskScheduler* scheduler = nullptr;

    Wait wait = Wait::None;
    double until = 0;             // Seconds: frame time at which the wait is over
    std::uint64_t sinceFrame = 0; // the frame in which the wait began
    std::function<bool()> condition;
    std::vector<std::weak_ptr<TaskState>> waiters;  // tasks waiting for this one to end

    bool running = false;         // its code is on the call stack now
    bool finished = false;
    bool stopRequested = false;
};

class TaskScheduler {
public:
    explicit TaskScheduler(const FrameClock& clock) : clock_(clock) {}
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task up to its first wait and returns its handle. The owner keeps it alive.
    TaskHandle start(Component& owner, Task task);
    // Ends the task. A task that stops itself ends when it next suspends.
    void stop(const TaskHandle& handle);
    // Ends every task that the component owns (when the component is destroyed).
    void stopAllOf(Component& owner);

    // Frame phase: resumes the tasks whose wait for seconds, a frame, a condition or another
    // task is over, in the order in which they began to wait.
    void resumeDue();
    // Frame phase: resumes the tasks waiting for the end of this frame.
    void resumeEndOfFrame();

    std::size_t runningCount() const { return live_; }

    // Used by the waits.
    void suspend(TaskState& s, TaskState::Wait kind);
    void suspendSeconds(TaskState& s, float seconds);
    void suspendOnTask(TaskState& s, TaskState& other);

private:
    void resume(const std::shared_ptr<TaskState>& s);
    void finish(TaskState& s);
    void ownerForget(TaskState& s);
    bool due(TaskState& s);

    const FrameClock& clock_;
    std::vector<std::shared_ptr<TaskState>> waiting_;
    std::vector<std::shared_ptr<TaskState>> endOfFrame_;
    std::vector<std::shared_ptr<TaskState>> batch_;  // reused from frame to frame
    std::vector<std::shared_ptr<TaskState>> kept_;
    std::deque<std::weak_ptr<TaskState>> ready_;  // their awaited task has ended
    std::size_t live_ = 0;
};

}  // namespace hm
