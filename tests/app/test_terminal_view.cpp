#include <gtest/gtest.h>

#include <cstdio>

#include "app/terminal_keys.h"
#include "app/terminal_view.h"
#include "platform/resources/resources.h"
#include "sdk/channel/simulated_channel_sdk.h"
#include "support/world.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/panel_types.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace hm {
namespace {

struct Captured {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    ~Captured() {
        std::fclose(f);
        std::free(buf);
    }
    std::string text() {
        std::fflush(f);
        return std::string(buf, len);
    }
};

TEST(TerminalView, OneLinePerPanelChange) {
    registerPanelComponentTypes(ComponentRegistry::global());
    resources().setPackageFolder(HM_SOURCE_DIR "/assets");
    test::World w;
    Node* start = w.scene.createNode("StartScene");
    Captured out;
    TerminalView view(out.f, false);

    auto* wait = resources().instantiate("Prefab/WaitUI", start)->getComponent<WaitUI>();
    wait->InitUI("检查游戏更新资源！");
    view.observe(w.scene);
    view.observe(w.scene);  // nothing changed: nothing printed
    auto* bar = resources().instantiate("Prefab/ExtractResUI", start)->getComponent<ExtractResInfoUI>();
    bar->InitExtractResUI();
    bar->RenewInfo(1, 2, "files: ");
    view.observe(w.scene);
    auto* prompt = resources().instantiate("Prefab/RenewRes", start)->getComponent<PromptUI>();
    prompt->RenewResUI("游戏版本更新", "3.25 MB", "立即更新", "u", {}, {});
    view.observe(w.scene);
    prompt->NotNetwork("网络提示", "none");
    view.observe(w.scene);
    EXPECT_EQ(out.text(),
              "[wait] 检查游戏更新资源！\n"
              "[###############---------------] files: 50%\n"
              "[prompt] 游戏版本更新 | 3.25 MB | [立即更新]\n"
              "[prompt] 网络提示 | none\n");
}

TEST(TerminalView, BarIsRedrawnInPlaceOnATerminal) {
    registerPanelComponentTypes(ComponentRegistry::global());
    resources().setPackageFolder(HM_SOURCE_DIR "/assets");
    test::World w;
    Node* start = w.scene.createNode("StartScene");
    Captured out;
    TerminalView view(out.f, true);
    auto* bar = resources().instantiate("Prefab/ExtractResUI", start)->getComponent<ExtractResInfoUI>();
    bar->InitExtractResUI();
    bar->RenewInfo(0, 2, "");
    view.observe(w.scene);
    bar->RenewInfo(2, 2, "");
    view.observe(w.scene);
    view.finish();
    std::string empty(30, '-'), full(30, '#');
    EXPECT_EQ(out.text(), "\r[" + empty + "] 0%\x1b[K\r[" + full + "] 100%\x1b[K\n");
}

// The launcher's next step starts on a fresh line; a stored file is the bar's own progress.
TEST(TerminalView, ALauncherStepEndsTheBarBeingRedrawn) {
    registerPanelComponentTypes(ComponentRegistry::global());
    resources().setPackageFolder(HM_SOURCE_DIR "/assets");
    test::World w;
    Node* start = w.scene.createNode("StartScene");
    Captured out;
    TerminalView view(out.f, true);
    auto* bar = resources().instantiate("Prefab/ExtractResUI", start)->getComponent<ExtractResInfoUI>();
    bar->InitExtractResUI();
    bar->RenewInfo(2, 2, "");
    view.observe(w.scene);
    const std::string drawn = "\r[" + std::string(30, '#') + "] 100%\x1b[K";
    LaunchEvents::emit(LaunchEvent::Kind::FileStored);
    EXPECT_EQ(out.text(), drawn);
    LaunchEvents::emit(LaunchEvent::Kind::VersionCheck);
    LaunchEvents::emit(LaunchEvent::Kind::VersionCheck);
    EXPECT_EQ(out.text(), drawn + "\n");
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(TerminalKeys, ALoneEscapeIsTheKeyAndEscapeSequencesAreNot) {
    using K = TerminalKey;
    struct Case {
        const char* bytes;
        std::vector<TypedKey> keys;
    } cases[] = {
        {"\x1b", {{K::Escape}}},
        {"\x1b\x1b", {{K::Escape}, {K::Escape}}},
        {"\x1b[A\x1b[15~\x1bOP", {}},  // an arrow, F5, F1
        {"y\r\n", {{K::Character, 'y'}, {K::Enter}, {K::Enter}}},
        {"\x1b[", {}},  // a sequence cut short
        {"\x01\x7f", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decodeTerminalKeys(c.bytes), c.keys);
    }
    TerminalKeys notATerminal(-1);
    EXPECT_FALSE(notATerminal.active());
    EXPECT_TRUE(notATerminal.take().empty());
}

TEST(TerminalView, EscapeIsTheBackKeyAndTheChannelsExitDialogIsAPanelThatAKeyConfirms) {
    test::World w;
    Captured out;
    TerminalView view(out.f, false);
    auto sdk = std::make_shared<SimulatedChannelSdk>(defaultChannelScenario());
    view.showChannel(sdk);
    view.handleKeys(decodeTerminalKeys("\x1b"), w.scene);
    w.frame();
    EXPECT_TRUE(w.scene.input().backKeyUp());
    EXPECT_FALSE(w.scene.input().backKeyHeld());

    view.handleKeys(decodeTerminalKeys("y"), w.scene);  // no dialog: nothing to confirm
    sdk->exit();
    view.observe(w.scene);
    view.observe(w.scene);
    EXPECT_EQ(out.text(), TerminalView::kExitDialogLine + std::string("\n"));
    view.handleKeys(decodeTerminalKeys("n"), w.scene);
    EXPECT_FALSE(sdk->exitDialogOpen());
    sdk->exit();
    view.handleKeys(decodeTerminalKeys("\r"), w.scene);
    EXPECT_FALSE(sdk->exitDialogOpen());
    EXPECT_EQ(sdk->pendingCount(), 1u);  // onExitSuccess, on its way
}

}  // namespace
}  // namespace hm
