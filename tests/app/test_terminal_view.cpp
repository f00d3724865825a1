/*
 * Drives a terminal view and its key decoder against in-memory output, checking the exact bytes
 * that panel changes print and what typed keys do to the panels. Most tests load prefabs from the
 * source tree's assets into a small world, change a panel and call observe, which compares the
 * scene with what was last shown. Keys take the other way: raw bytes are decoded first, then
 * handed to the view together with the scene. The view's second constructor argument selects
 * between plain lines and a bar redrawn in place. Launcher events and log lines reach the same
 * output without passing through observe.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/terminal_keys.h"
#include "app/terminal_view.h"
#include "platform/system/log.h"
#include "platform/resources/resources.h"
#include "sdk/channel/simulated_channel_sdk.h"
#include "support/world.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/panel_types.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace hm {
namespace {

// Collects what is written to a FILE* in memory. The stream owns the updating of buf and len,
// which are valid only after a flush or a close.
struct Captured {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    ~Captured() {
        // Closing comes first because it may still write to the buffer; open_memstream leaves
        // freeing that buffer to the caller.
        std::fclose(f);
        std::free(buf);
    }
    std::string text() {
        // Without the flush, buf and len could lag behind what the view has written.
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
    // The same prompt changes its content here, with no new panel made, and still gets a line of
    // its own, now without the button part.
    prompt->NotNetwork("网络提示", "none");
    view.observe(w.scene);
    // One of two files fills 15 of the bar's 30 cells. With redrawing off, each change is a whole
    // line and no control bytes appear.
    EXPECT_EQ(out.text(),
              "[wait] 检查游戏更新资源！\n"
              "[###############---------------] files: 50%\n"
              "[prompt] 游戏版本更新 | 3.25 MB | [Enter] 立即更新\n"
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
    // Each redraw returns to the line's start and erases what is left to its right, so a shorter
    // text leaves no remains. The only newline comes from finish.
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
    // A repeated step adds no second newline, as the bar's line has already been ended.
    LaunchEvents::emit(LaunchEvent::Kind::VersionCheck);
    EXPECT_EQ(out.text(), drawn + "\n");
}

// What a terminal shows for these bytes: "\r" goes back to the line's start, "\x1b[K" erases
// to its end, "\n" starts the next line.
std::vector<std::string> screenOf(const std::string& bytes) {
    // There is at least one line from the start, so back() is valid even before the first byte.
    std::vector<std::string> lines(1);
    std::size_t col = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string& l = lines.back();
        if (bytes[i] == '\r') {
            col = 0;
        } else if (bytes[i] == '\n') {
            lines.emplace_back();
            col = 0;
        } else if (bytes.compare(i, 3, "\x1b[K") == 0) {
            // The min keeps resize from lengthening the line: after "abc", "\r" and "x", col is 1
            // and the erase leaves "x".
            l.resize(std::min(l.size(), col));
            // The loop's own increment skips the third byte of the sequence.
            i += 2;
        } else {
            // After "\r" bytes overwrite what stands there. col never exceeds the line's length,
            // so a push_back always lands at col. Columns are counted in bytes, which fits ASCII
            // text only.
            if (col < l.size())
                l[col] = bytes[i];
            else
                l.push_back(bytes[i]);
            ++col;
        }
    }
    // A closing newline opens a line that nothing was written to; it is dropped, so empty input
    // gives no lines.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(TerminalView, LogLinesPrintAboveTheBarBeingRedrawn) {
    registerPanelComponentTypes(ComponentRegistry::global());
    resources().setPackageFolder(HM_SOURCE_DIR "/assets");
    test::World w;
    Node* start = w.scene.createNode("StartScene");
    Captured out;
    // Both of the sink's streams are the view's own output, so log lines and bar redraws are
    // captured in the order they happen.
    ConsoleLogSink console(out.f, out.f);
    TerminalView view(out.f, true);
    auto* bar = resources().instantiate("Prefab/ExtractResUI", start)->getComponent<ExtractResInfoUI>();
    bar->InitExtractResUI();
    bar->RenewInfo(1, 3, "files: ");
    view.observe(w.scene);
    console.write(LogLevel::Info, "end: http://127.0.0.1/a.png");
    console.write(LogLevel::Error, "a failed file");
    bar->RenewInfo(2, 3, "files: ");
    view.observe(w.scene);
    view.finish();
    console.write(LogLevel::Info, "the next step");
    // The resulting screen is compared, not the bytes, so only one bar may remain, below both log
    // lines. Two of three files give 20 of 30 cells and 66%, the fraction cut off.
    EXPECT_EQ(screenOf(out.text()), (std::vector<std::string>{
                                        "end: http://127.0.0.1/a.png",
                                        "error: a failed file",
                                        "[" + std::string(20, '#') + std::string(10, '-') + "] files: 66%",
                                        "the next step",
                                    }));
}

TEST(TerminalView, EnterPressesTheUpdateOffersButton) {
    registerPanelComponentTypes(ComponentRegistry::global());
    resources().setPackageFolder(HM_SOURCE_DIR "/assets");
    test::World w;
    Node* start = w.scene.createNode("StartScene");
    Captured out;
    TerminalView view(out.f, false);
    std::vector<std::string> handedOver;
    // The hook is static and outlives this test, while the replacement refers to a local vector,
    // so it must be put back before the test returns.
    auto saved = PromptUI::confirmUpdate;
    PromptUI::confirmUpdate = [&](const std::string& url, const std::vector<std::string>& lists,
                                  const std::vector<std::string>&) {
        handedOver.push_back(url + " " + lists.at(0));
    };
    view.handleKeys(decodeTerminalKeys("\r"), w.scene);  // no prompt: nothing to press
    auto* notice = resources().instantiate("Prefab/RenewRes", start)->getComponent<PromptUI>();
    notice->NotNetwork("网络提示", "none");
    view.handleKeys(decodeTerminalKeys("\r"), w.scene);  // a prompt without a button
    EXPECT_TRUE(handedOver.empty());
    notice->node()->destroy();
    // A frame passes between destroying the notice and creating the offer, so that Enter meets the
    // offer alone.
    w.frame();
    auto* offer = resources().instantiate("Prefab/RenewRes", start)->getComponent<PromptUI>();
    offer->RenewResUI("游戏版本更新", "3.25 MB", "立即更新", "http://u/", {"1101.txt"}, {"v1.0.1"});
    view.observe(w.scene);
    EXPECT_NE(out.text().find("| [Enter] 立即更新\n"), std::string::npos);  // the view says which key
    // Only the "y" comes out of the decoder; the arrow's sequence yields no key.
    view.handleKeys(decodeTerminalKeys("y\x1b[A"), w.scene);  // other keys leave it
    EXPECT_TRUE(handedOver.empty());
    view.handleKeys(decodeTerminalKeys("\r"), w.scene);
    EXPECT_EQ(handedOver, std::vector<std::string>{"http://u/ 1101.txt"});
    PromptUI::confirmUpdate = saved;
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
        // An escape byte counts as the key only when no sequence follows it: "\x1b[" gives
        // nothing, even unfinished. "\r" and "\n" each count as Enter, so "\r\n" gives two.
        EXPECT_EQ(decodeTerminalKeys(c.bytes), c.keys);
    }
    // A descriptor of -1 leaves the reader inactive, and take returns no keys.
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
    // One typed Escape is a whole press and release: after the frame the key reads as released,
    // not as held.
    EXPECT_TRUE(w.scene.input().backKeyUp());
    EXPECT_FALSE(w.scene.input().backKeyHeld());

    view.handleKeys(decodeTerminalKeys("y"), w.scene);  // no dialog: nothing to confirm
    sdk->exit();
    view.observe(w.scene);
    // The open dialog is announced once, however often it is observed.
    view.observe(w.scene);
    EXPECT_EQ(out.text(), TerminalView::kExitDialogLine + std::string("\n"));
    view.handleKeys(decodeTerminalKeys("n"), w.scene);
    EXPECT_FALSE(sdk->exitDialogOpen());
    sdk->exit();
    view.handleKeys(decodeTerminalKeys("\r"), w.scene);
    EXPECT_FALSE(sdk->exitDialogOpen());
    // Just one callback is waiting, from the Enter that confirmed; the early "y" and the "n" that
    // declined left none.
    EXPECT_EQ(sdk->pendingCount(), 1u);  // onExitSuccess, on its way
}

}  // namespace
}  // namespace hm
