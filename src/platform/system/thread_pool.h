// The platform's thread pool: a fixed set of worker threads that run queued work items in the
// order they were queued. A work item that throws is logged and the worker goes on. Work still
// queued when the pool is destroyed is run before the workers are joined.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hm {

class ThreadPool {
public:
    explicit ThreadPool(std::size_t threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(std::function<void()> work);
    std::size_t size() const { return workers_.size(); }

    // The process-wide pool, created on first use with 16 workers.
    static ThreadPool& shared();

private:
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace hm
