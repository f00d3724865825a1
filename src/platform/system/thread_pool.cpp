/*
 * Work items pass from the posting thread to the workers through one deque guarded by mutex_. A
 * worker takes the front item under the lock but runs it with the lock released, so items start in
 * queue order yet may overlap and finish in another.
 */
#include "platform/system/thread_pool.h"

#include <exception>
#include <string>

#include "platform/system/log.h"

namespace hm {

ThreadPool::ThreadPool(std::size_t threads) {
    if (threads == 0) threads = 1;
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a worker between testing the wait's predicate and falling
        // asleep cannot miss the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

void ThreadPool::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(16);
    return pool;
}

void ThreadPool::workerLoop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping and drained
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            work();
        } catch (const std::exception& e) {
            Log::error(std::string("thread pool: a work item failed: ") + e.what());
        } catch (...) {
            Log::error("thread pool: a work item failed");
        }
    }
}

}  // namespace hm
