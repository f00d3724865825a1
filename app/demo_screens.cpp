/*
 * Takes the demo's screenshots as its frames go by. observe() shoots when the update offer first
 * shows, when a progress bar comes nearer to half full than before, and shortly after the line-up
 * has been played on; finish() adds the last screen. An empty folder_ turns both off.
 */
#include "app/demo_screens.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "app/screen_output.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "ui/panels/extract_res_info_ui.h"

namespace hm {

namespace {

// The fill of the progress bar on screen; negative when there is none.
float progressOnScreen(const Scene& scene) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    for (auto& c : all)
        if (auto* p = dynamic_cast<ExtractResInfoUI*>(c.get()))
            if (auto* img = p->parImg(); img && img->node()->activeInHierarchy()) return img->fillAmount();
    return -1;
}

}  // namespace

DemoScreens::DemoScreens(ScreenOutput& output, std::string folder) : output_(output), folder_(std::move(folder)) {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        Log::error("demo: cannot make the screens folder " + folder_ + ": " + ec.message());
        // Empty reads as off in enabled(), so the demo runs on without screens.
        folder_.clear();
    }
}

void DemoScreens::shoot(const Scene& scene, const char* name) {
    output_.shoot(scene, (std::filesystem::path(folder_) / name).string());
}

void DemoScreens::observe(const Scene& scene, Phase phase, bool offerShown) {
    if (!enabled()) return;
    if (offerShown && !offerShot_) {
        offerShot_ = true;
        shoot(scene, "2-update-offer.png");
    }
    // Set to 10 and counted down in the same call, so the shot falls on the ninth frame after this
    // one. It then rests at 0, which keeps it from being armed again.
    if (phase == Phase::LineupPlayed && lineupIn_ < 0) lineupIn_ = 10;  // let the last move settle
    if (lineupIn_ > 0 && --lineupIn_ == 0) shoot(scene, "5-lineup.png");
    float fill = progressOnScreen(scene);
    if (fill < 0) return;
    // Bars at 0.2, 0.45 and 0.7 lie 0.3, 0.05 and 0.2 away, so the second is the last one shot.
    // The starting best of 2 lets the first bar through.
    float away = std::fabs(fill - 0.5f);
    if (phase == Phase::Extraction && away < bestExtraction_) {
        bestExtraction_ = away;
        shoot(scene, "1-extraction.png");
    } else if (phase == Phase::Download && away < bestDownload_) {
        bestDownload_ = away;
        shoot(scene, "3-download.png");
    }
}

void DemoScreens::finish(const Scene& scene) {
    if (enabled()) shoot(scene, "4-module.png");
}

}  // namespace hm
