// The cost of one frame of the platform layer: per-frame hooks over a scene, stepwise tasks
// waiting one frame, due timed repetitions, and hit-testing a UI with many elements.
#include <benchmark/benchmark.h>

#include "platform/frame/frame_loop.h"
#include "platform/input/hit_test.h"
#include "platform/ui/image.h"

namespace {

using namespace hm;

// The hook is a single increment, so the time measured is mostly the loop's cost of reaching each
// component.
struct Ticker : Component {
    int frames = 0;
    void onFrame() override { ++frames; }
};

struct Looper : Component {
    Task loop() {
        // Never finishes: each resumption suspends again at once, so the number of waiting tasks
        // stays the same for the whole run.
        for (;;) co_await nextFrame();
    }
};

// N components on nodes ten to a parent.
void BM_FrameWithComponents(benchmark::State& state) {
    Scene scene;
    FrameLoop loop(scene);
    Node* parent = nullptr;
    for (int i = 0; i < state.range(0); ++i) {
        // True at i = 0, so parent is set before its first use; 1000 components give 100 groups,
        // which the item count leaves out.
        if (i % 10 == 0) parent = scene.createNode("group");
        parent->createChild("n")->addComponent<Ticker>();
    }
    for (auto _ : state) loop.tick(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithComponents)->Arg(1000)->Arg(10000);

void BM_TasksResumedEachFrame(benchmark::State& state) {
    Scene scene;
    FrameLoop loop(scene);
    auto* c = scene.createNode("n")->addComponent<Looper>();
    // All the tasks belong to one component, so the scene stays at one node while the task count
    // grows.
    for (int i = 0; i < state.range(0); ++i) c->startTask(c->loop());
    for (auto _ : state) loop.tick(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TasksResumedEachFrame)->Arg(1000)->Arg(10000);

void BM_RepetitionsDueEachFrame(benchmark::State& state) {
    Scene scene;
    FrameLoop loop(scene);
    auto* c = scene.createNode("n")->addComponent<Ticker>();
    int runs = 0;
    for (int i = 0; i < state.range(0); ++i) c->repeat("spin", 0, 0, [&] { ++runs; });
    for (auto _ : state) loop.tick(1.0 / 60);
    // Keeps the callbacks' count observable, so their increments cannot be dropped as unused work.
    benchmark::DoNotOptimize(runs);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepetitionsDueEachFrame)->Arg(1000)->Arg(10000);

void BM_HitTest(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < state.range(0); ++i) {
        Node* n = scene.createNode("panel");
        // Integer division picks the row, 100 panels to each: panel 550 lands at (500, 50), the
        // very point queried below.
        n->setLocalPosition({float(i % 100) * 10, float(i / 100) * 10, 0});
        n->addComponent<Image>();
    }
    for (auto _ : state) benchmark::DoNotOptimize(hitTest(scene, {500, 50}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HitTest)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
