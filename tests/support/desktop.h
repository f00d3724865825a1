// A desktop start with a given script module, for script-level tests: the application's data
// path is <tmp>/My Assets/Assets, so the module folder is <tmp>/My Hollowmere_HotFix/Hollowmere_HotFix.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/client.h"
#include "support/transfer_wait.h"

namespace hm::test {

struct Desktop {
    TempDir layout;
    std::unique_ptr<Client> client;
    // A screen, when given, is the device's instead of its kind's.
    explicit Desktop(const std::string& moduleDir, PlatformKind kind = PlatformKind::WindowsPlayer,
                     std::optional<ScreenFacts> screen = std::nullopt) {
        namespace fs = std::filesystem;
        std::string folder = layout / "My Hollowmere_HotFix/Hollowmere_HotFix";
        fs::create_directories(folder);
        if (!moduleDir.empty()) {
            fs::copy_file(moduleDir + "/Hollowmere_HotFix.dll", folder + "/Hollowmere_HotFix.dll");
            fs::copy_file(moduleDir + "/Hollowmere_HotFix.dll.mdb", folder + "/Hollowmere_HotFix.pdb");
        }
        client = std::make_unique<Client>(kind);
        device().applicationData = layout / "My Assets/Assets";
        if (screen) device().screen = *screen;
        client->start();
    }
    bool run(const std::function<bool()>& until) { return runUntil(*client->world, until, 20); }
    bool logged(const std::string& s) { return client->log->contains(s); }
    Scene& scene() { return client->scene(); }
    // A click (press and release) at a screen point, delivered in the next frame.
    void click(Vec2 at) {
        scene().input().pressPointer(at);
        scene().input().releasePointer(at);
        client->world->frame();
    }
    // A press at `from`, moves in steps to `to`, and the release there.
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        scene().input().pressPointer(from);
        client->world->frame();
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            scene().input().movePointer({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            client->world->frame();
        }
        scene().input().releasePointer(to);
        client->world->frame();
    }
};

inline std::string testModule(const char* name) { return HM_TEST_MODULES_DIR "/" + std::string(name); }

}  // namespace hm::test
