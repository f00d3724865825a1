// The recycling list: 10,000 items scrolling by 24 canvas units a frame (a brisk fling, turning
// at either end) at 60 frames a second, each frame a tick of the frame loop, alone and with the
// off-screen drawing of the 1280x720 canvas. A row is a picture and a text that its fill sets.
// The baseline in the same run is the naive list: 10,000 row nodes in a plain scroll view,
// scrolled the same way. Prints each case's cost per frame as the median of the repetitions with
// the lowest and highest, its share of the 16.7 ms a frame has at 60 fps, and the row nodes alive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/frame/frame_loop.h"
#include "platform/render/draw_target.h"
#include "platform/render/ui_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/recycling_list.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "spread.h"

namespace {

using namespace hm;

constexpr int kItems = 10000;
constexpr float kRow = 60, kSpacing = 4, kStep = 24;
constexpr double kFrame = 1.0 / 60;

std::string label(int index) { return "Item " + std::to_string(index) + " · 队伍"; }

void dressRow(Node& row) {
    row.addComponent<Image>()->setColor({0.2f, 0.25f, 0.35f, 1});
    Node* text = row.createChild("Label");
    text->setSize({560, 40});
    text->addComponent<Text>()->setFontSize(24);
}

struct ListScreen {
    Scene scene;
    FrameLoop loop{scene};
    Node* content = nullptr;
    ScrollView* scroll = nullptr;
    RecyclingList* list = nullptr;
    float offset = 0, direction = 1, room = 0;

    explicit ListScreen(bool recycling) {
        Node* canvas = scene.createNode("Canvas");
        canvas->setLocalPosition({640, 360, 0});
        canvas->setSize({1280, 720});
        Node* view = canvas->createChild("List");
        view->setSize({600, 720});
        view->addComponent<Image>();
        view->addComponent<RectMask>();
        scroll = view->addComponent<ScrollView>();
        scroll->horizontal = false;
        content = view->createChild("Content");
        content->setPivot({0.5f, 1});
        content->setLocalPosition({0, 360, 0});
        content->setSize({600, 0});
        scroll->setContent(content);
        if (recycling) {
            list = view->addComponent<RecyclingList>();
            list->setRowSize(kRow);
            list->setSpacing(kSpacing);
            list->setRowCreated(dressRow);
            list->setFill([](Node& row, int index) { row.child(0)->getComponent<Text>()->setText(label(index)); });
            list->setItemCount(kItems);
        } else {
            content->setSize({600, kItems * (kRow + kSpacing) - kSpacing});
            for (int i = 0; i < kItems; ++i) {
                Node* row = content->createChild("Row");
                row->setSize({600, kRow});
                row->setLocalPosition({0, -i * (kRow + kSpacing) - kRow / 2, 0});
                dressRow(*row);
                row->child(0)->getComponent<Text>()->setText(label(i));
            }
        }
        room = content->size().y - 720;
        loop.tick(kFrame);
    }

    void frame() {
        offset += direction * kStep;
        if (offset > room || offset < 0) {
            direction = -direction;
            offset += 2 * direction * kStep;
        }
        scroll->setContentPosition({0, 360 + offset, 0});
        loop.tick(kFrame);
    }
    double rowsAlive() const { return static_cast<double>(content->childCount()); }
};

void scrolling(benchmark::State& state, bool recycling, bool draw) {
    ListScreen s(recycling);
    std::unique_ptr<DrawTarget> target;
    std::unique_ptr<UiRenderer> ui;
    if (draw) {
        target = DrawTarget::offscreen(1280, 720);
        ui = std::make_unique<UiRenderer>(*target);
    }
    double most = 0;
    for (auto _ : state) {
        s.frame();
        if (ui) ui->draw(s.scene);
        most = std::max(most, s.rowsAlive());
    }
    state.counters["rows_alive"] = most;
}

void BM_RecyclingList(benchmark::State& state) { scrolling(state, true, false); }
void BM_RecyclingListAndDraw(benchmark::State& state) { scrolling(state, true, true); }
void BM_NaiveList(benchmark::State& state) { scrolling(state, false, false); }
void BM_NaiveListAndDraw(benchmark::State& state) { scrolling(state, false, true); }

// Keeps each repetition's time per frame and the rows alive for the closing lines.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, double> rows;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            std::string name = r.run_name.function_name;
            times[name].push_back(r.GetAdjustedRealTime());
            if (auto it = r.counters.find("rows_alive"); it != r.counters.end()) rows[name] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    using Case = std::pair<const char*, void (*)(benchmark::State&)>;
    for (auto [name, fn] : {Case{"BM_RecyclingList", BM_RecyclingList}, Case{"BM_NaiveList", BM_NaiveList},
                            Case{"BM_RecyclingListAndDraw", BM_RecyclingListAndDraw},
                            Case{"BM_NaiveListAndDraw", BM_NaiveListAndDraw}})
        benchmark::RegisterBenchmark(name, fn)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n10,000 items scrolling %g units a frame at 60 fps (a frame's budget: 16,667 us); median of the "
                "repetitions [lowest, highest]:\n", kStep);
    for (auto& [name, t] : reporter.times) {
        hm::bench::Spread s = hm::bench::spread(t);
        std::printf("  %-24s %9.1f us [%.1f, %.1f] per frame, %6.2f %% of the budget, %5.0f row nodes alive\n",
                    name.c_str(), s.median, s.low, s.high, 100 * s.median / (1e6 * kFrame), reporter.rows[name]);
    }
    auto ratio = [&](const char* a, const char* b) {
        if (!reporter.times.count(a) || !reporter.times.count(b)) return;
        std::printf("  %s against %s: %.1fx cheaper\n", a, b,
                    hm::bench::spread(reporter.times[b]).median / hm::bench::spread(reporter.times[a]).median);
    };
    ratio("BM_RecyclingList", "BM_NaiveList");
    ratio("BM_RecyclingListAndDraw", "BM_NaiveListAndDraw");
    benchmark::Shutdown();
    return 0;
}
