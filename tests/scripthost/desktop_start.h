// A desktop start of the client with a given script module, for the script host's tests: the
// application's data path is <tmp>/My Assets/Assets, so the module folder is
// <tmp>/My Hollowmere_HotFix/Hollowmere_HotFix. Frames run on the virtual clock.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "launcher/app_start.h"
#include "support/client.h"
#include "support/transfer_wait.h"

namespace hm::test {

struct Desktop {
    TempDir layout;
    std::unique_ptr<Client> client;
    // `prepare` may change the module folder before the start.
    explicit Desktop(const std::string& moduleDir, PlatformKind kind = PlatformKind::WindowsPlayer,
                     const std::function<void(Desktop&)>& prepare = nullptr) {
        std::string folder = layout / "My Hollowmere_HotFix/Hollowmere_HotFix";
        std::filesystem::create_directories(folder);
        if (!moduleDir.empty()) {
            std::filesystem::copy_file(moduleDir + "/Hollowmere_HotFix.dll", folder + "/Hollowmere_HotFix.dll");
            std::filesystem::copy_file(moduleDir + "/Hollowmere_HotFix.dll.mdb", folder + "/Hollowmere_HotFix.pdb");
        }
        client = std::make_unique<Client>(kind);
        device().applicationData = layout / "My Assets/Assets";
        device().persistentFolder = layout / "My Writable";  // never a folder an earlier test left
        if (prepare) prepare(*this);
        client->start();
    }
    std::string moduleFile(const char* name = "Hollowmere_HotFix.dll") const {
        return layout / ("My Hollowmere_HotFix/Hollowmere_HotFix/" + std::string(name));
    }
    bool run(const std::function<bool()>& until, double seconds = 20) {
        return test::runUntil(*client->world, until, seconds);
    }
    bool logged(const std::string& s) { return client->log->contains(s); }
    // Lines holding the fragment.
    int count(const std::string& s) {
        int n = 0;
        for (auto& l : client->log->lines()) n += l.text.find(s) != std::string::npos;
        return n;
    }
};

inline std::string testModule(const char* name) { return HM_TEST_MODULES_DIR "/" + std::string(name); }

}  // namespace hm::test
