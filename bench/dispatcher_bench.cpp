// The dispatcher against a fair baseline, in one run. The dispatcher is a mutex-guarded list of
// actions whose buffer is traded with the pass's list once per frame; the baseline is that same
// hand-off written plainly (the lock and the list on their own cache lines, as ours are), without
// the delayed list and the checks. The claim is parity: the dispatcher's own bookkeeping costs
// nothing measurable over the plain hand-off (ratio ours / baseline, goal at least 0.9).
//  1. P producer threads queue 1,000,000 actions in all while the main thread runs passes, for
//     P = 1, 2, 8 and 32 (the throughput is bound by the one lock, so it stays flat with P);
//  2. one pass over 100,000 queued actions;
//  3. what a player waits for: a result that a session thread hands over at a random moment
//     reaches its callback on the main thread how many frames later, with the frame loop running
//     in real time at 60 fps (the path the session uses: a worker, then the main-thread queue).
// Each throughput measurement is repeated, alternating which of the two goes first.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "network/network.h"
#include "platform/frame/frame_loop.h"

namespace {

using Clock = std::chrono::steady_clock;
using Action = std::function<void()>;

struct Baseline {
    alignas(64) std::mutex lock;
    std::vector<Action> queue;
    alignas(64) std::vector<Action> batch;
    void push(Action a) {
        std::lock_guard g(lock);
        queue.push_back(std::move(a));
    }
    void pass() {
        {
            std::lock_guard g(lock);
            batch.clear();
            batch.swap(queue);
        }
        for (auto& a : batch) a();
    }
};

constexpr int kActions = 1'000'000;
constexpr int kBatch = 100'000;

template <class Push, class Pass>
double producersRun(int producerCount, Push push, Pass pass) {
    long done = 0;
    auto start = Clock::now();
    std::vector<std::thread> producers;
    for (int p = 0; p < producerCount; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kActions / producerCount; ++i) push([&done] { ++done; });
        });
    const long total = kActions / producerCount * producerCount;
    while (done < total) pass();
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& t : producers) t.join();
    return static_cast<double>(total) / seconds;
}

template <class Push, class Pass>
double onePass(Push push, Pass pass) {
    long done = 0;
    for (int i = 0; i < kBatch; ++i) push([&done] { ++done; });
    auto start = Clock::now();
    pass();
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (done != kBatch) std::fprintf(stderr, "pass ran %ld of %d\n", done, kBatch);
    return kBatch / seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The ratio is the median of the ratios of runs made side by side, which holds steadier than a
// ratio of medians when the machine's load drifts during the run.
void report(const char* what, const std::vector<double>& ours, const std::vector<double>& base) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / base[i]);
    double r = median(ratios);
    std::printf("%-40s dispatcher %7.2f M actions/s   baseline %7.2f M actions/s   ratio %.2f %s\n", what,
                median(ours) / 1e6, median(base) / 1e6, r, r >= 0.9 ? "(goal met)" : "(below the 0.9 goal)");
}

// A session thread hands results over at random moments while the loop runs at 60 fps; each
// result's callback notes the frame it ran in.
void frameLatency(hm::Scene& scene, hm::FrameLoop& loop) {
    constexpr int kResults = 300;
    std::atomic<std::uint64_t> frame{0};
    std::vector<std::uint64_t> handed(kResults), ran(kResults);
    std::vector<double> waitedMs(kResults);
    std::atomic<int> finished{0};
    // Counted at the start of a frame: a result handed over during frame n and run in frame n + 1
    // waited one frame.
    loop.addFrameStartService([&] { frame.fetch_add(1); });
    loop.addFrameEndService([&] {
        if (finished.load() == kResults) loop.requestQuit();
    });
    std::thread session([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pause(0, 40'000);  // up to 40 ms, across frame edges
        for (int i = 0; i < kResults; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            handed[i] = frame.load();
            auto at = Clock::now();
            hm::Network::RunAsync([&, i, at] {
                hm::Network::QueueOnMainThread([&, i, at] {
                    ran[i] = frame.load();
                    waitedMs[i] = std::chrono::duration<double, std::milli>(Clock::now() - at).count();
                    finished.fetch_add(1);
                });
            });
        }
    });
    loop.runRealTime(60, 0);
    session.join();
    (void)scene;
    std::vector<double> frames;
    int within1 = 0;
    for (int i = 0; i < kResults; ++i) {
        double f = static_cast<double>(ran[i] - handed[i]);
        frames.push_back(f);
        within1 += f <= 1 ? 1 : 0;
    }
    std::sort(frames.begin(), frames.end());
    std::sort(waitedMs.begin(), waitedMs.end());
    std::printf("session result to its main-thread callback at 60 fps (%d results): median %.0f frame(s), "
                "p99 %.0f, %d%% in the next frame; median %.1f ms, p99 %.1f ms (a frame is 16.7 ms)\n",
                kResults, frames[kResults / 2], frames[kResults * 99 / 100], within1 * 100 / kResults,
                waitedMs[kResults / 2], waitedMs[kResults * 99 / 100]);
}

}  // namespace

int main() {
    hm::Scene scene;
    hm::FrameLoop loop(scene);
    // The pass itself, as the frame loop calls it, without the rest of the frame.
    struct Exposed : hm::Network {
        using hm::Network::onFrame;
    };
    auto* net = scene.createNode("Network")->addComponent<Exposed>();
    auto ourPush = [](Action a) { hm::Network::QueueOnMainThread(std::move(a)); };
    auto ourPass = [&] { net->onFrame(); };
    Baseline base;
    auto basePush = [&](Action a) { base.push(std::move(a)); };
    auto basePass = [&] { base.pass(); };

    std::vector<double> ours, theirs;
    for (int producers : {1, 2, 8, 32}) {
        ours.clear();
        theirs.clear();
        for (int r = 0; r < 11; ++r) {  // alternate which goes first
            if (r % 2) {
                ours.push_back(producersRun(producers, ourPush, ourPass));
                theirs.push_back(producersRun(producers, basePush, basePass));
            } else {
                theirs.push_back(producersRun(producers, basePush, basePass));
                ours.push_back(producersRun(producers, ourPush, ourPass));
            }
        }
        char what[64];
        std::snprintf(what, sizeof what, "%d producers, 1,000,000 actions:", producers);
        report(what, ours, theirs);
    }

    ours.clear();
    theirs.clear();
    for (int r = 0; r < 41; ++r) {
        if (r % 2) {
            ours.push_back(onePass(ourPush, ourPass));
            theirs.push_back(onePass(basePush, basePass));
        } else {
            theirs.push_back(onePass(basePush, basePass));
            ours.push_back(onePass(ourPush, ourPass));
        }
    }
    report("one pass over 100,000 queued actions:", ours, theirs);
    frameLatency(scene, loop);
    return 0;
}
