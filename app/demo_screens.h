// The launcher's screens of a demo run, one PNG each, for the README and for whoever checks a
// start before it ships: "1-extraction.png" (the packaged files being extracted),
// "2-update-offer.png" (the prompt that offers the update), "3-download.png" (the update's
// progress), "4-module.png" (the script module's screen at the end) and "5-lineup.png" (the
// sample game's line-up screen once the scripted input has played on it). A progress screen is
// the frame whose bar stands nearest to half way.
#pragma once

#include <string>

namespace hm {

class Scene;
class ScreenOutput;

class DemoScreens {
public:
    enum class Phase { Extraction, VersionCheck, Download, Module, LineupPlayed };

    DemoScreens(ScreenOutput& output, std::string folder);
    bool enabled() const { return !folder_.empty(); }

    // After each frame: the launcher's phase and whether the update offer is on screen.
    void observe(const Scene& scene, Phase phase, bool offerShown);
    // After the last frame.
    void finish(const Scene& scene);

private:
    void shoot(const Scene& scene, const char* name);

    ScreenOutput& output_;
    std::string folder_;
    float bestExtraction_ = 2, bestDownload_ = 2;  // distance of the shot's bar from half way
    bool offerShot_ = false;
    int lineupIn_ = -1;  // frames until the line-up screen is shot, once it has been played on
};

}  // namespace hm
