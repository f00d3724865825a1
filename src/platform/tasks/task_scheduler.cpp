/*
 * Drives coroutines from one wait to the next; all their code runs inside resume(). A wait made
 * there files the task's state in waiting_, endOfFrame_ or the awaited task's waiters, and the two
 * frame phases pick it up again. finish() destroys the coroutine and moves its waiters to ready_.
 * Entries of finished tasks stay in the wait lists and are skipped later. A coroutine on the call
 * stack is not destroyed: a stop sets stopRequested, which resume() acts on once control comes
 * back.
 */
#include "platform/tasks/task_scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/frame/frame_clock.h"
#include "platform/scene/component.h"
#include "platform/system/log.h"

namespace hm {

namespace {

void logFailure(const TaskState& s, std::exception_ptr error) {
    std::string what = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string owner = s.owner ? typeNameOf(*s.owner) : std::string("?");
    Log::error("task of " + owner + " failed: " + what);
}

}  // namespace

TaskScheduler::~TaskScheduler() {
    // The scene ends every task with its owner before the scheduler goes; what is left here are
    // only lapsed entries of the wait lists.
    waiting_.clear();
    endOfFrame_.clear();
}

TaskHandle TaskScheduler::start(Component& owner, Task task) {
    Task::Handle h = task.release();
    if (!h) return {};
    if (!owner.alive()) {
        Log::error("cannot start a task on a destroyed " + typeNameOf(owner));
        // release() has taken the coroutine away from the Task, so it has to be destroyed here.
        h.destroy();
        return {};
    }
    auto s = std::make_shared<TaskState>();
    s->handle = h;
    s->owner = &owner;
    s->scheduler = this;
    h.promise().state = s.get();
    owner.work().tasks.push_back(s);
    ++live_;
    TaskHandle handle(s);
    resume(s);
    return handle;
}

void TaskScheduler::stop(const TaskHandle& handle) {
    auto s = handle.state();
    if (!s || s->finished) return;
    if (s->running) {
        s->stopRequested = true;
        return;
    }
    finish(*s);
}

void TaskScheduler::stopAllOf(Component& owner) {
    if (!owner.work_) return;
    auto tasks = owner.work_->tasks;  // finish() edits the owner's list
    for (auto& s : tasks) {
        if (s->running)
            s->stopRequested = true;
        else
            finish(*s);
    }
}

void TaskScheduler::suspend(TaskState& s, TaskState::Wait kind) {
    s.wait = kind;
    s.sinceFrame = clock_.frame();
    if (kind == TaskState::Wait::EndOfFrame)
        endOfFrame_.push_back(s.shared_from_this());
    else
        waiting_.push_back(s.shared_from_this());
}

void TaskScheduler::suspendSeconds(TaskState& s, float seconds) {
    s.until = clock_.time() + static_cast<double>(seconds);
    suspend(s, TaskState::Wait::Seconds);
}

void TaskScheduler::suspendOnTask(TaskState& s, TaskState& other) {
    s.wait = TaskState::Wait::OtherTask;
    s.sinceFrame = clock_.frame();
    if (&s == &other) {  // waiting for itself would never end: treat it as one frame
        suspend(s, TaskState::Wait::NextFrame);
        return;
    }
    other.waiters.push_back(s.weak_from_this());
}

bool TaskScheduler::due(TaskState& s) {
    // A wait of 0 s begun in frame 7 is over in frame 8 at the earliest. The test also comes
    // before the condition, which is therefore not called in the frame its wait began.
    const bool laterFrame = clock_.frame() > s.sinceFrame;
    switch (s.wait) {
        case TaskState::Wait::Seconds: return laterFrame && clock_.time() >= s.until;
        case TaskState::Wait::NextFrame: return laterFrame;
        case TaskState::Wait::Until: return laterFrame && s.condition && s.condition();
        default: return false;
    }
}

void TaskScheduler::resumeDue() {
    batch_.clear();
    // Emptying waiting_ first lets resumed tasks append new waits without disturbing this loop or
    // being looked at twice in one pass.
    batch_.swap(waiting_);
    kept_.clear();
    for (auto& s : batch_) {
        if (s->finished) continue;
        bool isDue = false;
        // A condition runs outside the coroutine, so an exception from it does not reach the
        // promise and has to end the task here.
        try {
            isDue = due(*s);
        } catch (...) {
            logFailure(*s, std::current_exception());
            finish(*s);
            continue;
        }
        if (isDue)
            resume(s);
        else
            kept_.push_back(s);
    }
    // Tasks that began a new wait during this pass come after the ones still waiting.
    kept_.insert(kept_.end(), waiting_.begin(), waiting_.end());
    waiting_.swap(kept_);
    kept_.clear();
    batch_.clear();

    // A task that ends in this loop adds its own waiters to ready_, so a chain of tasks awaiting
    // one another unwinds in a single pass.
    while (!ready_.empty()) {
        auto s = ready_.front().lock();
        ready_.pop_front();
        if (s && !s->finished && s->wait == TaskState::Wait::OtherTask) resume(s);
    }
}

void TaskScheduler::resumeEndOfFrame() {
    batch_.clear();
    // A task that waits for the end of the frame again lands in the emptied list and is left for
    // the next call.
    batch_.swap(endOfFrame_);
    for (auto& s : batch_)
        if (!s->finished) resume(s);
    batch_.clear();
}

void TaskScheduler::resume(const std::shared_ptr<TaskState>& s) {
    if (s->finished || !s->handle) return;
    // The old wait is cleared before the coroutine runs, because its next wait fills these fields
    // before handle.resume() returns.
    s->wait = TaskState::Wait::None;
    s->condition = nullptr;
    s->running = true;
    s->handle.resume();
    s->running = false;
    if (s->handle.done()) {
        if (auto error = s->handle.promise().error) logFailure(*s, error);
        finish(*s);
    } else if (s->stopRequested) {
        finish(*s);
    }
}

void TaskScheduler::finish(TaskState& s) {
    if (s.finished) return;
    auto keep = s.shared_from_this();  // the owner's list may hold the last reference
    // Set before destroy(), so that a destructor in the coroutine that stops this task again finds
    // it finished.
    s.finished = true;
    s.wait = TaskState::Wait::None;
    s.condition = nullptr;
    Task::Handle h = s.handle;
    s.handle = {};
    if (h) {
        h.promise().state = nullptr;
        h.destroy();
    }
    --live_;
    // Waiters are only queued: finish() can be called from within another task's code, and
    // resumeDue() resumes them later.
    for (auto& w : s.waiters) ready_.push_back(w);
    s.waiters.clear();
    ownerForget(s);
}

void TaskScheduler::ownerForget(TaskState& s) {
    if (!s.owner || !s.owner->work_) return;
    auto& list = s.owner->work_->tasks;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &s; });
    if (it != list.end()) {
        // The order of the owner's list does not matter, so the last entry fills the gap.
        std::swap(*it, list.back());
        list.pop_back();
    }
    s.owner = nullptr;
}

}  // namespace hm
