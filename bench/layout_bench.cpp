// The layout pass over 1,000 nodes, as the frame loop runs it once per frame (goal: under 1 ms).
// A screen of 100 rows in a column that fits its height, each row a group of 9 cells (one a
// text), and a grid of 1,000 cells; texts measured by the estimate and by the UI font. The
// baseline in the same run is a plain walk of the same tree that looks at every component.
// Run with --benchmark_repetitions=5 for the spread (median, lowest, highest).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/render/draw_target.h"
#include "platform/render/ui_renderer.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/layout_pass.h"
#include "platform/ui/text.h"

namespace {

using namespace hm;

// 1 column + 100 rows + 900 cells = 1,001 nodes.
void buildList(Scene& scene) {
    Node* col = scene.createNode("Column");
    col->setSize({800, 10});
    auto* v = col->addComponent<VerticalLayoutGroup>();
    v->setSpacing(4);
    v->controlWidth = v->expandWidth = v->controlHeight = true;
    col->addComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    for (int r = 0; r < 100; ++r) {
        Node* row = col->createChild("Row");
        auto* h = row->addComponent<HorizontalLayoutGroup>();
        h->setPadding({4, 4, 2, 2});
        h->setSpacing(6);
        h->setChildAlignment(HorizontalAlign::Left, VerticalAlign::Middle);
        h->controlWidth = true;
        for (int c = 0; c < 9; ++c) {
            Node* cell = row->createChild("Cell");
            cell->setSize({60, 40});
            if (c == 0) {
                auto* t = cell->addComponent<Text>();
                t->setText("Hero " + std::to_string(r) + " 队伍");
                t->setFontSize(20);
            } else {
                cell->addComponent<Image>();
            }
        }
    }
}

void buildGrid(Scene& scene) {
    Node* g = scene.createNode("Grid");
    g->setSize({1280, 720});
    auto* grid = g->addComponent<GridLayoutGroup>();
    grid->setCellSize({30, 20});
    grid->setSpacing({2, 2});
    for (int i = 0; i < 1000; ++i) g->createChild("Cell")->addComponent<Image>();
}

void BM_LayoutPassList(benchmark::State& state) {
    Scene scene;
    buildList(scene);
    std::size_t placed = 0;
    for (auto _ : state) placed = layoutScene(scene);
    state.counters["placed"] = static_cast<double>(placed);
}
BENCHMARK(BM_LayoutPassList)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassListFontMeasure(benchmark::State& state) {
    std::unique_ptr<DrawTarget> target = DrawTarget::offscreen(64, 64);
    UiRenderer renderer(*target);  // puts the UI font's measure in place while it lives
    Scene scene;
    buildList(scene);
    for (auto _ : state) layoutScene(scene);
}
BENCHMARK(BM_LayoutPassListFontMeasure)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassGrid(benchmark::State& state) {
    Scene scene;
    buildGrid(scene);
    for (auto _ : state) layoutScene(scene);
}
BENCHMARK(BM_LayoutPassGrid)->Unit(benchmark::kMicrosecond);

// The baseline: every node and component of the same tree visited, nothing computed.
void BM_BaselineWalkList(benchmark::State& state) {
    Scene scene;
    buildList(scene);
    std::size_t seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (auto& root : scene.roots())
            root->visit([&](Node& n) { seen += n.components().size() + (n.getComponent<Text>() != nullptr); }, true);
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_BaselineWalkList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
