// The dispatcher against a plain baseline (a mutex-guarded vector swapped per pass), in one run:
//  1. eight producer threads queue 1,000,000 actions in all while the main thread runs passes;
//  2. one pass over 100,000 queued actions.
// Each measurement is repeated, alternating which of the two goes first; the ratio is ours /
// baseline (higher is better, goal at least 0.9).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "network/network.h"
#include "platform/frame/frame_loop.h"

namespace {

using Clock = std::chrono::steady_clock;
using Action = std::function<void()>;

struct Baseline {
    std::mutex lock;
    std::vector<Action> queue, batch;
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

constexpr int kProducers = 8;
constexpr int kActions = 1'000'000;
constexpr int kBatch = 100'000;

template <class Push, class Pass>
double producersRun(Push push, Pass pass) {
    long done = 0;
    auto start = Clock::now();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&] {
            for (int i = 0; i < kActions / kProducers; ++i) push([&done] { ++done; });
        });
    while (done < kActions) pass();
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& t : producers) t.join();
    return kActions / seconds;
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
    for (int r = 0; r < 21; ++r) {  // alternate which goes first
        if (r % 2) {
            ours.push_back(producersRun(ourPush, ourPass));
            theirs.push_back(producersRun(basePush, basePass));
        } else {
            theirs.push_back(producersRun(basePush, basePass));
            ours.push_back(producersRun(ourPush, ourPass));
        }
    }
    report("8 producers, 1,000,000 actions:", ours, theirs);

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
    return 0;
}
