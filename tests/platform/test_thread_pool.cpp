/*
 * Checks that a pool runs every posted item when several threads post at once, that an exception
 * thrown by an item reaches the log, and that log lines from several threads stay unmixed. The
 * pool tests read their counters after the pool's scope has closed, because its destructor is what
 * waits for the queued items.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/system/log.h"
#include "platform/system/thread_pool.h"

namespace hm {
namespace {

TEST(ThreadPool, RunsEveryItemFromManyProducers) {
    std::atomic<int> done{0};
    {
        ThreadPool pool(4);
        std::vector<std::thread> producers;
        for (int p = 0; p < 4; ++p)
            producers.emplace_back([&] {
                for (int i = 0; i < 500; ++i) pool.post([&] { done.fetch_add(1); });
            });
        for (auto& t : producers) t.join();
    }  // the pool runs what is queued before its workers are joined
    EXPECT_EQ(done.load(), 2000);
}

TEST(ThreadPool, ThrowingItemIsLoggedAndTheWorkerGoesOn) {
    ScopedLogCapture log;
    std::atomic<int> done{0};
    {
        // With one worker, a thread lost to the first item would leave nobody to run the second.
        ThreadPool pool(1);
        pool.post([] { throw std::runtime_error("worker broke"); });
        pool.post([&] { done = 1; });
    }
    EXPECT_EQ(done.load(), 1);
    EXPECT_TRUE(log->contains("worker broke"));
}

TEST(Log, LinesFromManyThreadsStayWhole) {
    ScopedLogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) Log::info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& t : threads) t.join();
    auto lines = log->texts(LogLevel::Info);
    EXPECT_EQ(lines.size(), 400u);
    for (auto& l : lines) EXPECT_EQ(l.rfind("thread ", 0), 0u);
}

}  // namespace
}  // namespace hm
