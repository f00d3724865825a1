// The off-screen renderer on the demo's busiest screen: the update offer over the waiting
// indicator and the progress panel, as the launcher shows them, the ring turning every frame.
// Measures frames per second of drawing alone, and the cost of a frame with drawing against the
// frame loop alone (the baseline), printed as a ratio of the means over the repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "platform/frame/frame_loop.h"
#include "platform/render/draw_target.h"
#include "platform/render/ui_renderer.h"
#include "platform/resources/resources.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/panel_types.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace {

using namespace hm;

struct BusyScreen {
    Scene scene;
    FrameLoop loop{scene};
    BusyScreen() {
        registerPanelComponentTypes(ComponentRegistry::global());
        resources().setPackageFolder(HM_ASSETS_DIR);
        Node* canvas = scene.createNode("Canvas");
        canvas->setLocalPosition({640, 360, 0});
        canvas->setSize({1280, 720});
        resources().instantiate("Prefab/WaitUI", canvas)->getComponent<WaitUI>()->InitUI("检查游戏更新资源！");
        auto* progress = resources().instantiate("Prefab/ExtractResUI", canvas)->getComponent<ExtractResInfoUI>();
        progress->InitExtractResUI();
        progress->RenewInfo(1, 3, "更新版本v1.0.1资源：");
        resources()
            .instantiate("Prefab/RenewRes", canvas)
            ->getComponent<PromptUI>()
            ->RenewResUI("游戏版本更新", "当前版本需要更新游戏资源：1.75M，建议使用Wifi更新，是否继续更新？", "立即更新",
                         "", {}, {});
        loop.tick(1.0 / 30);
    }
};

void BM_FrameLoopAlone(benchmark::State& state) {
    BusyScreen s;
    for (auto _ : state) s.loop.tick(1.0 / 30);
}

void BM_FrameLoopAndDraw(benchmark::State& state) {
    BusyScreen s;
    auto target = DrawTarget::offscreen(1280, 720);
    UiRenderer ui(*target);
    for (auto _ : state) {
        s.loop.tick(1.0 / 30);
        ui.draw(s.scene);
    }
}

void BM_DrawOnly(benchmark::State& state) {
    BusyScreen s;
    auto target = DrawTarget::offscreen(1280, 720);
    UiRenderer ui(*target);
    for (auto _ : state) ui.draw(s.scene);
    state.counters["elements"] = static_cast<double>(ui.elementsDrawn());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Keeps the mean and spread of each benchmark's repetitions for the closing lines.
class Reporter : public benchmark::ConsoleReporter {
public:
    struct Stat {
        double mean = 0, stddev = 0;
    };
    std::map<std::string, Stat> stats;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate) continue;
            std::string name = r.run_name.function_name;
            if (r.aggregate_name == "mean") stats[name].mean = r.GetAdjustedRealTime();
            if (r.aggregate_name == "stddev") stats[name].stddev = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_FrameLoopAlone", BM_FrameLoopAlone)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FrameLoopAndDraw", BM_FrameLoopAndDraw)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DrawOnly", BM_DrawOnly)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& st = reporter.stats;
    if (st.count("BM_FrameLoopAlone") && st.count("BM_FrameLoopAndDraw") && st.count("BM_DrawOnly")) {
        auto alone = st["BM_FrameLoopAlone"], both = st["BM_FrameLoopAndDraw"], draw = st["BM_DrawOnly"];
        std::printf("\noff-screen renderer, busiest demo screen (1280x720): %.0f frames/s (mean %.1f us, sd %.1f us)\n",
                    1e6 / draw.mean, draw.mean, draw.stddev);
        std::printf("frame with drawing vs the frame loop alone: %.1f us vs %.2f us = %.0fx (sd %.1f us / %.2f us)\n",
                    both.mean, alone.mean, both.mean / alone.mean, both.stddev, alone.stddev);
    }
    benchmark::Shutdown();
    return 0;
}
