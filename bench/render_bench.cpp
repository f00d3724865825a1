// The off-screen renderer on the demo's busiest screen: the sample game's line-up (the hero list
// in its scroll view, the team slots with cards, toggle, slider and buttons, from the sample
// update's resource bundle) under the launcher's waiting indicator, its ring turning each frame.
// Measures frames per second of drawing alone, and the cost of a frame with drawing against the
// frame loop alone (the baseline), printed as a ratio of the means over the repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/frame/frame_loop.h"
#include "platform/render/draw_target.h"
#include "platform/render/ui_renderer.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/resources.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/panels/panel_types.h"
#include "ui/panels/wait_ui.h"

namespace {

using namespace hm;

struct BusyScreen {
    Scene scene;
    FrameLoop loop{scene};
    BusyScreen() {
        registerPanelComponentTypes(ComponentRegistry::global());
        resources().setPackageFolder(HM_ASSETS_DIR);
        std::string error;
        auto lineup = ResourceBundle::loadFromFile(HM_LINEUP_BUNDLE, error);
        if (!lineup) throw std::runtime_error("the line-up bundle of the sample update: " + error);
        Node* canvas = scene.createNode("Canvas");
        canvas->setLocalPosition({640, 360, 0});
        canvas->setSize({1280, 720});
        Node* screen = resources().instantiate(*lineup->loadTemplate("LineupScreen"), scene, canvas);
        auto card = [&](Node* parent, int id, Vec3 at) {
            Node* c = resources().instantiate(*lineup->loadTemplate("HeroCard"), scene, parent);
            c->setLocalPosition(at);
            c->find("Portrait")->getComponent<Image>()->setPicture("lineup.bundle/hero_" + std::to_string(id));
            c->find("NameText")->getComponent<Text>()->setText("Hero " + std::to_string(id) + " Lv" + std::to_string(10 + id));
        };
        for (int i = 0; i < 8; ++i) card(screen->find("HeroList/Content"), i + 1, {80.0f + 160.0f * i, 0, 0});
        card(screen->find("Team"), 1, {-300, 0, 0});
        card(screen->find("Team"), 4, {0, 0, 0});
        resources().instantiate("Prefab/WaitUI", canvas)->getComponent<WaitUI>()->InitUI("正在初始化游戏!");
        loop.tick(1.0 / 30);
    }
    ~BusyScreen() { ResourceBundle::unloadAll(); }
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
        std::printf("\noff-screen renderer, the line-up screen (1280x720): %.0f frames/s (mean %.1f us, sd %.1f us)\n",
                    1e6 / draw.mean, draw.mean, draw.stddev);
        std::printf("frame with drawing vs the frame loop alone: %.1f us vs %.2f us = %.0fx (sd %.1f us / %.2f us)\n",
                    both.mean, alone.mean, both.mean / alone.mean, both.stddev, alone.stddev);
    }
    benchmark::Shutdown();
    return 0;
}
