// Stepwise tasks: C++20 coroutines owned by a component and run on the main thread.
//
//   Task Panel::fadeIn() { co_await waitSeconds(0.5f); ...; co_await nextFrame(); ... }
//   TaskHandle h = startTask(fadeIn());
//
// Starting a task runs it at once up to its first wait, before the starter goes on. A task can
// wait for a number of seconds of frame time, for one frame, for the end of the frame, until a
// condition holds (checked once per frame; transfers build on this), or for another task to end.
// Every wait resumes in a later frame than the one it began in, a wait of 0 s included; the one
// exception is the end-of-frame wait, which resumes at the end of the frame it began in.
//
// Ownership: a task ends when it returns, when it is stopped by its handle, or when its owning
// component is destroyed. Hiding the owner's node neither pauses nor stops its tasks: they run on
// until one of those three things happens, so a task always reaches its end (a cooldown that
// restores a button, say) unless it is stopped on purpose. An exception that escapes a task is
// written to the log and ends that task only.
//
// Write tasks as member functions or as free functions taking their arguments by value: a
// lambda's captures do not live in the coroutine frame.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace hm {

class Component;
class TaskScheduler;
struct TaskState;

class Task {
public:
    struct promise_type {
        TaskState* state = nullptr;
        std::exception_ptr error;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();  // a task that was never started is simply dropped

    // Hands the coroutine over to the scheduler (used by TaskScheduler::start).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    explicit Task(Handle h) : handle_(h) {}
    Handle handle_;
};

// Refers to a started task without keeping it alive.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<TaskState> s) : state_(std::move(s)) {}

    // True while the task has neither returned nor been stopped.
    bool running() const;
    explicit operator bool() const { return !state_.expired(); }
    bool operator==(const TaskHandle& o) const {
        return !state_.owner_before(o.state_) && !o.state_.owner_before(state_);
    }
    std::shared_ptr<TaskState> state() const { return state_.lock(); }

    // Awaiting a handle waits until that task has ended (returned, failed or been stopped).
    struct Awaiter {
        std::shared_ptr<TaskState> other;
        bool await_ready() const noexcept;
        void await_suspend(Task::Handle h);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{state_.lock()}; }

private:
    std::weak_ptr<TaskState> state_;
};

// The waits a task can make.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float seconds) { return {seconds}; }
inline WaitNextFrame nextFrame() { return {}; }
inline WaitEndOfFrame endOfFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

}  // namespace hm
