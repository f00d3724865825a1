/*
 * Boots a test client and checks what the start leaves behind: the phase it logs, the static and
 * instance state of AppStart, the waiting indicator and any errors. Each test builds a Client,
 * changes its package files, stored preferences or device state where the case needs it, and only
 * then calls start(), because the boot reads them during that call. Results are read from the
 * captured log, the scene and AppStart::instance, which is set while the component lives and null
 * after its destruction.
 */
#include <gtest/gtest.h>

#include "launcher/app_start.h"
#include "platform/system/preferences.h"
#include "support/client.h"
#include "ui/panels/wait_ui.h"

namespace hm {
namespace {

using test::Client;

// Finds the phase through its log line, as the boot offers the tests no other record of it here.
// The names are tried in array order, so the earliest listed wins if several were logged; "none"
// makes a failed comparison readable.
const char* startedPhase(Client& c) {
    for (auto* phase : {"UnzipFile", "ChackVersion", "LoadHotFixAssembly"})
        if (c.log->contains(std::string("launcher: ") + phase)) return phase;
    return "none";
}

TEST(Boot, ChoosesThePhaseByPlatformAndStoredPreferences) {
    struct Case {
        PlatformKind platform;
        // No value leaves the key unwritten, which differs from a stored 0: on Android the first
        // gives UnzipFile, the second ChackVersion.
        std::optional<int> extractRes;
        const char* phase;
    } cases[] = {
        {PlatformKind::Android, std::nullopt, "UnzipFile"},
        {PlatformKind::Android, 0, "ChackVersion"},  // only the key's presence counts
        {PlatformKind::IPhone, std::nullopt, "UnzipFile"},
        {PlatformKind::IPhone, 1, "ChackVersion"},
        {PlatformKind::WindowsEditor, std::nullopt, "LoadHotFixAssembly"},
        {PlatformKind::WindowsPlayer, 1, "LoadHotFixAssembly"},
        {PlatformKind::Other, std::nullopt, "LoadHotFixAssembly"},
    };
    for (auto& k : cases) {
        Client c(k.platform);
        // This tests whether the optional holds a value, not the value itself, so the 0 of the
        // second case is stored too.
        if (k.extractRes) storedPreferences().SetInt("ExtractRes", *k.extractRes);
        c.start();
        EXPECT_STREQ(startedPhase(c), k.phase) << platformKindName(k.platform);
    }
}

TEST(Boot, BuildsTablesAndShowsTheIndicator) {
    // A later phone start without network: the version check leaves the boot's indicator alone.
    Client c(PlatformKind::Android);
    storedPreferences().SetInt("ExtractRes", 1);
    device().reachability = Reachability::NotReachable;
    c.start();
    AppStart* a = AppStart::instance;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(device().sleepTimeout, SleepTimeout::NeverSleep);
    // Stops the test on a wrong size, since the lines below index up to 18.
    ASSERT_EQ(a->gameDesc.size(), 19u);
    EXPECT_EQ(a->gameDesc[0], "正在初始化游戏!");
    EXPECT_EQ(a->gameDesc[13], "正在拼命读取中...");
    EXPECT_EQ(a->gameDesc[17], "下载失败");
    EXPECT_EQ(a->gameDesc[18], "正在连接服务器...");
    EXPECT_EQ(AppStart::gameName, (std::vector<std::string>{"Varnholt", "Kessridge", "Dunmarrow"}));
    EXPECT_EQ(AppStart::GameIndex, 0);
    EXPECT_EQ(AppStart::_down_lenght, 1);
    EXPECT_EQ(AppStart::_down_index, 0);

    Node* indicator = a->infoObj.get();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->parent(), c.scene().find("StartScene"));
    auto* wait = indicator->getComponent<WaitUI>();
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->textElement()->text(), "");  // no text until a phase gives it one
    EXPECT_TRUE(c.log->texts(LogLevel::Error).empty());
}

TEST(Boot, TitleIndexAllowsWhiteSpaceAround) {
    for (auto* text : {"2", " 2 ", "2\n", "\t2\r\n"}) {
        Client c;
        c.package.write("GMId.txt", text);
        c.start();
        EXPECT_EQ(AppStart::GameIndex, 2) << text;
    }
}

// Each case spoils one piece between building the client and starting it, then expects both the
// matching error and the same phase as an unspoiled start on the default platform. The error is
// matched as a part of the log, so other messages may stand beside it.
TEST(Boot, MissingPiecesAreLoggedAndTheBootGoesOn) {
    struct Case {
        const char* what;
        std::function<void(Client&)> spoil;
        const char* error;
    } cases[] = {
        {"GMId missing", [](Client& c) { std::filesystem::remove(c.package / "GMId.txt"); },
         "no text resource \"GMId\""},
        {"GMId not a number", [](Client& c) { c.package.write("GMId.txt", "two"); }, "does not hold an integer: \"two\""},
        {"WaitUI template missing", [](Client& c) { std::filesystem::remove(c.package / "Prefab/WaitUI.json"); },
         "Prefab/WaitUI"},
        {"StartScene missing",
         [](Client& c) {
             c.package.write("Scenes/Start.json", R"({"kind": "scene", "roots": [
                 {"name": "Canvas", "children": [{"name": "SceneManage"}]},
                 {"name": "AppStart", "components": [{"type": "AppStart"}]}]})");
         },
         "no node \"StartScene\""},
        {"Canvas missing",
         [](Client& c) {
             // AppStart is the only root left, so StartScene is absent here as well; the case
             // looks just for the message about Canvas.
             c.package.write("Scenes/Start.json",
                             R"({"kind": "scene", "roots": [{"name": "AppStart", "components": [{"type": "AppStart"}]}]})");
         },
         "no node \"Canvas\""},
    };
    for (auto& k : cases) {
        Client c;
        k.spoil(c);
        c.start();
        // Lets two frames pass, so that messages logged after start() returns are seen too.
        c.world->frames(2);
        EXPECT_TRUE(c.log->contains(k.error)) << k.what;
        EXPECT_STREQ(startedPhase(c), "LoadHotFixAssembly") << k.what;
    }
}

TEST(Boot, DestructionClosesTheModuleStreams) {
    Client c;
    c.start();
    AppStart* a = AppStart::instance;
    auto fs = std::make_shared<MemoryStream>(std::vector<std::uint8_t>{1, 2, 3});
    auto p = std::make_shared<MemoryStream>(std::vector<std::uint8_t>{4});
    // The test keeps its own shared pointers, so the streams outlive AppStart and can still be
    // asked whether they were closed.
    a->fs = fs;
    a->p = p;
    a->node()->destroy();
    // The checks wait for a frame after destroy(), so they hold even if the removal is put off
    // until then.
    c.world->frame();
    EXPECT_FALSE(fs->isOpen());
    EXPECT_FALSE(p->isOpen());
    EXPECT_EQ(AppStart::instance, nullptr);
}

TEST(Boot, NetworkReachabilityType) {
    Client c;
    // The enum's numeric values are the result itself: 2 stored as the device's reachability comes
    // back as 2.
    for (int r : {0, 1, 2}) {
        device().reachability = static_cast<Reachability>(r);
        EXPECT_EQ(AppStart::GetNetworkReachabilityType(), r);
    }
}

}  // namespace
}  // namespace hm
