/*
 * Connects co_await to the scheduler: each await_suspend finds its task's state through the
 * promise and has the scheduler record the wait. TaskScheduler::start sets that state pointer
 * before the body first runs, so a wait made by a started task can rely on it.
 */
#include "platform/tasks/task.h"

#include "platform/tasks/task_scheduler.h"

namespace hm {

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Task::~Task() {
    if (handle_) handle_.destroy();
}

bool TaskHandle::running() const {
    auto s = state_.lock();
    return s && !s->finished;
}

// A task that is gone or finished must not be waited for, since no later finish() would wake the
// waiter.
bool TaskHandle::Awaiter::await_ready() const noexcept { return !other || other->finished; }

void TaskHandle::Awaiter::await_suspend(Task::Handle h) {
    TaskState& s = *h.promise().state;
    s.scheduler->suspendOnTask(s, *other);
}

void WaitSeconds::await_suspend(Task::Handle h) {
    TaskState& s = *h.promise().state;
    s.scheduler->suspendSeconds(s, seconds);
}

void WaitNextFrame::await_suspend(Task::Handle h) {
    TaskState& s = *h.promise().state;
    s.scheduler->suspend(s, TaskState::Wait::NextFrame);
}

void WaitEndOfFrame::await_suspend(Task::Handle h) {
    TaskState& s = *h.promise().state;
    s.scheduler->suspend(s, TaskState::Wait::EndOfFrame);
}

void WaitUntil::await_suspend(Task::Handle h) {
    TaskState& s = *h.promise().state;
    s.condition = std::move(condition);
    s.scheduler->suspend(s, TaskState::Wait::Until);
}

}  // namespace hm
