// One timed update as a phone runs it, shared by the update benchmarks: a later start of the
// launcher (the packaged files already extracted) against an update server, driven by the
// real-time frame loop; the update offer is pressed as soon as it shows, and the time and the
// frames from the press to the module loading are measured.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "support/client.h"
#include "support/prompts.h"
#include "support/trusted_key.h"

namespace hm::bench {

struct UpdateRun {
    double seconds = 0;
    double frames = 0;
};

// `paths`: the files (below AssetsBundle/) the update stores, checked to be there afterwards;
// `name` begins the benchmark's complaints.
inline UpdateRun launcherUpdateRun(const std::vector<std::string>& paths, const std::string& baseUrl, double fps,
                                   const char* name) {
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    test::TrustedKeyFor unverified("");  // the trees are unsigned: measured as a build without a key
    test::Client client(PlatformKind::Android);
    AppConst::WebUrl = baseUrl;
    const std::string data = client.writable.path() + "/hollowmere/";
    fs::create_directories(data);
    fs::copy(HM_SIM_DIR "/ios/Data/Raw", data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    storedPreferences().SetInt("ExtractRes", 1);
    UpdateRun r;
    Clock::time_point pressed{};
    std::uint64_t frames = 0, pressedAt = 0;
    bool done = false;
    auto& loop = client.world->loop;
    loop.addFrameEndService([&] {
        ++frames;
        if (pressedAt == 0) {
            if (PromptUI* p = test::shownPrompt(client.scene(), true)) {
                test::pressPromptButton(client.scene(), *p);
                pressed = Clock::now();
                pressedAt = frames;
            }
        } else if (client.log->contains("launcher: LoadHotFixAssembly")) {
            r.seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
            r.frames = static_cast<double>(frames - pressedAt);
            done = true;
            loop.requestQuit();
        }
    });
    client.start();
    loop.runRealTime(fps, 0);
    if (!done) std::fprintf(stderr, "%s: the launcher did not reach the module loading\n", name);
    int missing = 0;
    for (auto& p : paths)
        if (!files::exists(data + p)) ++missing;
    if (missing) std::fprintf(stderr, "%s: %d files missing after the update\n", name, missing);
    TransferManager::shared().closeConnections();
    return r;
}

}  // namespace hm::bench
