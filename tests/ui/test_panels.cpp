/*
 * Builds each panel from its prefab or on a bare node in a simulated world, calls its public
 * methods, advances time by frames and reads back the resulting texts, fill, rotation or log
 * lines. The fixture registers the panel component types and sets the asset folder before a prefab
 * is instantiated, and hangs the nodes under one parent. Where a test presses the dialog's button,
 * the result comes back through a static callback on PromptUI, which outlives the test and so has
 * to be cleared by it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/resources/resources.h"
#include "platform/system/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "support/world.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/panel_types.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace hm {
namespace {

using test::World;

// Each test gets a new fixture, and so a new world with its own StartScene node; the component
// registry is global and is filled again each time.
struct PanelTest : ::testing::Test {
    World w;
    Node* parent;
    PanelTest() {
        registerPanelComponentTypes(ComponentRegistry::global());
        resources().setPackageFolder(HM_SOURCE_DIR "/assets");
        parent = w.scene.createNode("StartScene");
    }
    Node* make(const char* name) { return resources().instantiate(name, parent); }
};

// The angle the image has turned clockwise, in degrees (0..360).
float turned(Node* image) {
    // The rotated x axis shows the turn about z. A clockwise turn carries it towards negative y,
    // so y is negated: after 90 degrees it is (0, -1), and atan2(1, 0) gives 90.
    Vec3 x = image->localRotation().rotate({1, 0, 0});
    float deg = std::atan2(-x.y, x.x) * 180.0f / 3.14159265f;
    // atan2 stops at 180, so a turn of 270 reads as -90 and is lifted by 360.
    return deg < 0 ? deg + 360 : deg;
}

TEST_F(PanelTest, WaitIndicatorTextAndTurning) {
    // 1/64 is exact in binary, so 64 frames add up to one second without drift.
    w.step = 1.0 / 64;
    auto* wait = make("Prefab/WaitUI")->getComponent<WaitUI>();
    wait->InitUI("");
    EXPECT_EQ(wait->textElement()->text(), "");
    Node* image = wait->imageNode();
    ASSERT_NE(image, nullptr);
    w.runFor(1.0);  // turns due at 0, 0.05, ... 0.95 s: 100 degrees a second
    EXPECT_NEAR(turned(image), 100, 0.1);

    wait->InitUI("error text");  // a second call replaces the text and adds a repetition
    EXPECT_EQ(wait->textElement()->text(), "error text");
    w.runFor(1.0);  // twice as fast now
    // 100 from the first second, plus two repetitions of 20 turns at 5 degrees each: 100 + 200.
    EXPECT_NEAR(turned(image), 300, 0.1);
}

TEST_F(PanelTest, PlainIndicatorTurnsFromItsFirstRun) {
    w.step = 0.05;
    Node* n = w.scene.createNode("Info", parent);
    Node* image = n->createChild("Image");
    n->addComponent<InfoWaitUI>();
    EXPECT_NEAR(turned(image), 0, 0.01);
    w.frames(2);
    EXPECT_GT(turned(image), 0);
}

TEST_F(PanelTest, ProgressFillAndPercentage) {
    auto* panel = make("Prefab/ExtractResUI")->getComponent<ExtractResInfoUI>();
    panel->InitExtractResUI();
    struct Case {
        float cur, max, fill;
        const char* text;
    } cases[] = {
        {3, 8, 0.375f, "s37%"}, {1, 3, 1.0f / 3, "s33%"}, {8, 8, 1, "s100%"}, {0, 5, 0, "s0%"},
        {9, 8, 1, "s112%"},  // above the count: a full bar and a number above 100
        {0, 0, 1, "s100%"},  // an empty list: all done
    };
    for (auto& c : cases) {
        // The number is cut, not rounded: 3 of 8 is 37.5 and shows 37. The fill is capped at 1,
        // while the text goes on to 112 for 9 of 8.
        panel->RenewInfo(c.cur, c.max, "s");
        EXPECT_FLOAT_EQ(panel->parImg()->fillAmount(), c.fill) << c.cur << "/" << c.max;
        EXPECT_EQ(panel->numText()->text(), c.text);
    }
}

TEST_F(PanelTest, UpdateOfferHandsOverExactlyWhatItWasGivenThenCloses) {
    std::vector<std::string> got;
    PromptUI::confirmUpdate = [&](const std::string& url, const std::vector<std::string>& t,
                                  const std::vector<std::string>& v) {
        got.push_back(url);
        got.insert(got.end(), t.begin(), t.end());
        got.insert(got.end(), v.begin(), v.end());
    };
    Node* dialog = make("Prefab/RenewRes");
    auto* prompt = dialog->getComponent<PromptUI>();
    {
        std::vector<std::string> txt{"1105.txt", "1106.txt"}, ver{"v1.0.5", "v1.0.6"};
        prompt->RenewResUI("T", "body", "go", "http://u/", txt, ver);
    }  // the caller's lists are gone; the dialog kept what it needs
    EXPECT_EQ(prompt->titleText()->text(), "T");
    EXPECT_EQ(prompt->descText()->text(), "body");
    EXPECT_EQ(dialog->find("ReturnLoginBtn/Text")->getComponent<Text>()->text(), "go");
    EXPECT_TRUE(dialog->find("ReturnLoginBtn")->activeSelf());

    Ref<Node> ref = dialog;
    dialog->find("ReturnLoginBtn")->getComponent<Button>()->click();
    EXPECT_EQ(got, (std::vector<std::string>{"http://u/", "1105.txt", "1106.txt", "v1.0.5", "v1.0.6"}));
    w.frame();
    EXPECT_FALSE(ref);
    // The callback holds a reference to the local list, so leaving it set would let a later click
    // write to a dead object.
    PromptUI::confirmUpdate = nullptr;
}

TEST_F(PanelTest, NoticeHidesTheButtonEvenAfterAnOffer) {
    int confirmed = 0;
    PromptUI::confirmUpdate = [&](auto&, auto&, auto&) { ++confirmed; };
    Node* dialog = make("Prefab/RenewRes");
    auto* prompt = dialog->getComponent<PromptUI>();
    prompt->RenewResUI("T", "b", "go", "u", {}, {});
    prompt->OpenServiceNoticeUI("更新提示", "false\n");
    EXPECT_FALSE(dialog->find("ReturnLoginBtn")->activeSelf());
    EXPECT_EQ(prompt->titleText()->text(), "更新提示");
    EXPECT_EQ(prompt->descText()->text(), "false\n");
    // A press where the button was reaches nothing.
    Node* btn = dialog->find("ReturnLoginBtn");
    // The hidden button keeps its position, so the press and release land where a click would have
    // confirmed the offer.
    Vec3 at = btn->worldPosition();
    w.scene.input().pressPointer({at.x, at.y});
    w.scene.input().releasePointer({at.x, at.y});
    w.frame();
    EXPECT_EQ(confirmed, 0);
    prompt->NotNetwork("网络提示", "x");
    EXPECT_EQ(prompt->titleText()->text(), "网络提示");
    PromptUI::confirmUpdate = nullptr;
}

TEST_F(PanelTest, MissingChildrenAreLoggedAndThePanelKeepsRunning) {
    ScopedLogCapture log;
    // No children at all, so the lookups fail; the calls and the three frames after them must get
    // by without the parts.
    Node* bare = w.scene.createNode("Bare", parent);
    auto* wait = bare->addComponent<WaitUI>();
    auto* progress = bare->addComponent<ExtractResInfoUI>();
    auto* prompt = bare->addComponent<PromptUI>();
    wait->InitUI("x");
    progress->InitExtractResUI();
    progress->RenewInfo(1, 2, "s");
    prompt->RenewResUI("t", "d", "b", "u", {}, {});
    prompt->NotNetwork("t", "d");
    w.frames(3);
    EXPECT_TRUE(log->contains("WaitUI: the panel has no child \"Image\""));
    EXPECT_TRUE(log->contains("ExtractResInfoUI: the panel has no child \"LoadPar\""));
    EXPECT_TRUE(log->contains("PromptUI: the panel has no child \"Title/Text\""));
    EXPECT_TRUE(log->contains("PromptUI: the panel has no child \"ReturnLoginBtn\""));
}

}  // namespace
}  // namespace hm
