#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/install_layout.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Where the executable lies and which data folders exist, below a fresh folder; the root expected
// ("" for none found).
struct LayoutCase {
    const char* what;
    std::string executable;
    std::vector<std::string> dataFolders;
    std::string root;
};

TEST(InstallLayout, TheNearestDataFolderAtMostThreeFoldersAboveTheExecutable) {
    const std::vector<LayoutCase> cases = {
        {"an installed program", "p/bin/hollowmere", {"p/share/hollowmere"}, "p"},
        {"the build folder", "build/hollowmere", {"build/share/hollowmere"}, "build"},
        {"a test binary of the build", "build/tests/a/b_tests", {"build/share/hollowmere"}, "build"},
        {"three folders above", "r/a/b/c/prog", {"r/share/hollowmere"}, "r"},
        {"four folders above is too far", "r/a/b/c/d/prog", {"r/share/hollowmere"}, ""},
        {"the nearest wins", "p/bin/prog", {"p/share/hollowmere", "p/bin/share/hollowmere"}, "p/bin"},
        {"no data folder", "p/bin/hollowmere", {"p/share/other"}, ""},
    };
    for (const auto& c : cases) {
        TempDir d;
        for (const auto& folder : c.dataFolders) fs::create_directories(d / folder);
        fs::create_directories(fs::path(d / c.executable).parent_path());
        InstallLayout layout = findInstallLayout(d / c.executable);
        EXPECT_EQ(layout.root, c.root.empty() ? std::string() : d / c.root) << c.what;
        EXPECT_EQ(layout.found(), !c.root.empty()) << c.what;
    }
}

TEST(InstallLayout, AFileNamedLikeTheDataFolderIsNone) {
    TempDir d;
    d.write("p/share/hollowmere", "not a folder");
    EXPECT_FALSE(findInstallLayout(d / "p/bin/hollowmere").found());
}

TEST(InstallLayout, NamesBelowTheDataAndLibraryFolders) {
    InstallLayout installed{"/opt/hm"};
    EXPECT_EQ(installed.data("sim/android/base.apk"), "/opt/hm/share/hollowmere/sim/android/base.apk");
    EXPECT_EQ(installed.lib("libhm_dev_server.so"), "/opt/hm/lib/hollowmere/libhm_dev_server.so");
    EXPECT_EQ(installed.data(""), "/opt/hm/share/hollowmere");
    // Without a layout, messages still name the file by where it belongs.
    EXPECT_EQ(InstallLayout{}.lib("Hollowmere.Host.dll"), "lib/hollowmere/Hollowmere.Host.dll");
}

// The build folder lays out the same names an install has, so the test binaries find them too.
TEST(InstallLayout, TheBuildFolderHasTheInstalledNames) {
    const InstallLayout& layout = installLayout();
    ASSERT_TRUE(layout.found());
    for (const char* name : {"assets", "sim", "update-server", "desktop", "game-server"})
        EXPECT_TRUE(fs::is_directory(layout.data(name))) << name;
    EXPECT_TRUE(fs::exists(layout.lib("Hollowmere.Host.dll")));
}

}  // namespace
}  // namespace hm
