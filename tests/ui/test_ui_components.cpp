/*
 * Puts small interface components into a simulated world and works them with pointer events,
 * direct calls and frames, then checks scales, positions, materials, button states, call counts
 * and log lines. Press and drag tests go through the scene's input, so the hit test decides which
 * node gets the event. Timed tests count frames, so the expected moments follow from the world's
 * step.
 */
#include <gtest/gtest.h>

#include "platform/resources/resources.h"
#include "platform/system/log.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_group.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_relay.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/sound_source.h"
#include "platform/ui/text.h"
#include "support/world.h"
#include "ui/drag/move_team_item.h"
#include "ui/gray/ui_shader.h"
#include "ui/press/press_feedback.h"
#include "ui/timed/cutover_anima.h"
#include "ui/timed/invoke_tool.h"

namespace hm {
namespace {

using test::World;

using test::panel;

// Press and release each run one frame after the event, so a click costs two steps of world time;
// the cooldown sums below depend on it.
void press(World& w, Vec2 p) {
    w.scene.input().pressPointer(p);
    w.frame();
}
void release(World& w, Vec2 p) {
    w.scene.input().releasePointer(p);
    w.frame();
}

// --- press feedback ---

TEST(PressFeedback, ButtonShrinksWhilePressedAndCoolsDownAfterAClick) {
    World w;
    w.step = 0.05;
    Node* n = panel(w, "btn", 50, 50);
    n->setLocalScale({2, 2, 1});
    auto* button = n->addComponent<Button>();
    int actions = 0;
    button->addClickListener([&] { ++actions; });
    n->addComponent<BtnDownAnimat>();

    press(w, {50, 50});
    // The press scales x and y by 0.9, from 2 to 1.8, and writes 0 to z. Release brings back the
    // recorded x and y, but z stays 0 and does not return to 1.
    EXPECT_FLOAT_EQ(n->localScale().x, 1.8f);
    EXPECT_FLOAT_EQ(n->localScale().y, 1.8f);
    EXPECT_FLOAT_EQ(n->localScale().z, 0);
    n->setLocalScale({5, 5, 5});  // whatever happens meanwhile, release restores the recorded scale
    release(w, {50, 50});
    EXPECT_EQ(n->localScale(), (Vec3{2, 2, 0}));
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button->interactable());  // cooling down

    w.frame();  // 0.1 s after the click: a second click is ignored
    press(w, {50, 50});
    release(w, {50, 50});
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button->interactable());
    // Only 0.15 s of frames have run since the second release by the end of this line, so a
    // cooldown of 0.2 s started anew would still block the button.
    w.frames(2);  // 0.2 s after the first click: back, not extended by the second
    EXPECT_TRUE(button->interactable());
    press(w, {50, 50});
    release(w, {50, 50});
    EXPECT_EQ(actions, 2);
}

TEST(PressFeedback, PressDraggedOffTheNodeReleasesWithoutACooldown) {
    World w;
    Node* n = panel(w, "btn", 50, 50);
    auto* button = n->addComponent<Button>();
    auto* anim = n->addComponent<BtnDownAnimat>();
    press(w, {50, 50});
    // The pressed node gets the release even off its area, so the scale comes back, but no click
    // results. The cooldown hangs on the click, not on the release.
    release(w, {400, 400});
    EXPECT_EQ(n->localScale(), (Vec3{1, 1, 0}));
    EXPECT_TRUE(button->interactable());
    EXPECT_FALSE(anim->coolingDown());
}

TEST(PressFeedback, CooldownEndsEvenWhenTheNodeIsHidden) {
    World w;
    Node* n = panel(w, "btn", 50, 50);
    auto* button = n->addComponent<Button>();
    n->addComponent<BtnDownAnimat>();
    press(w, {50, 50});
    release(w, {50, 50});
    // A timer that stopped with the hidden node would leave the button blocked when it is shown
    // again.
    n->setActive(false);
    w.runFor(0.5);
    EXPECT_TRUE(button->interactable());
}

TEST(PressFeedback, BuildingGrowsAndExistingRelayEntriesStay) {
    World w;
    Node* n = panel(w, "house", 50, 50);
    n->setLocalScale({2, 2, 1});
    std::vector<std::string> j;
    auto* relay = n->addComponent<PointerEventRelay>();
    relay->addEntry(PointerEventKind::PointerDown, [&](PointerEvent&) { j.push_back("own"); });
    n->addComponent<BuildDownAnimat>();
    // The component joins the relay it finds instead of adding a second one, and appends its two
    // entries, so the existing handler stays first.
    ASSERT_EQ(relay->entries().size(), 3u);  // its own entry first, then down and up
    EXPECT_EQ(n->getComponents<PointerEventRelay>().size(), 1u);
    press(w, {50, 50});
    // Unlike the button, the building grows, and unevenly: x by 1.04 and y by 1.06, from 2 to 2.08
    // and 2.12.
    EXPECT_FLOAT_EQ(n->localScale().x, 2.08f);
    EXPECT_FLOAT_EQ(n->localScale().y, 2.12f);
    EXPECT_EQ(j, std::vector<std::string>{"own"});
    release(w, {50, 50});
    EXPECT_EQ(n->localScale(), (Vec3{2, 2, 0}));
}

TEST(PressFeedback, HighlightWhilePressedAndMissingPartsLoggedOnce) {
    World w;
    Node* n = panel(w, "slot", 50, 50);
    Node* glow = w.scene.createNode("glow", n);
    glow->setActive(false);
    struct Preset : ButtonDownAn {
        explicit Preset(Node* g) { Down_Image = g; }
    };
    n->addComponent<Preset>(glow);
    press(w, {50, 50});
    EXPECT_TRUE(glow->activeSelf());
    release(w, {400, 400});
    EXPECT_FALSE(glow->activeSelf());

    ScopedLogCapture log;
    Node* bare = panel(w, "bare", 300, 50);
    bare->addComponent<ButtonDownAn>();
    bare->addComponent<BtnDownAnimat>();
    press(w, {300, 50});
    release(w, {300, 50});
    // Press and release both meet the missing part, yet each component writes one line, so the
    // count is two and not four.
    EXPECT_EQ(log->texts(LogLevel::Error).size(), 2u);
    EXPECT_TRUE(log->contains("ButtonDownAn: the node \"bare\" has no Down_Image"));
    EXPECT_TRUE(log->contains("BtnDownAnimat: the node \"bare\" has no button"));
    // The z of 1 shows that the scale was never written, since a press or release would have made
    // it 0.
    EXPECT_EQ(bare->localScale(), (Vec3{1, 1, 1}));
}

// --- team slot drag-and-drop ---

struct DragTest : ::testing::Test {
    World w;
    Node* list;
    DragTest() { list = w.scene.createNode("list"); }
    Node* card(const char* name, float x, float y) {
        Node* c = panel(w, name, x, y, list);
        c->addComponent<HitGroup>();
        panel(w, "NameText", 0, 30, c)->addComponent<Text>();
        Node* start = w.scene.createNode("StartNode", c);
        for (int i = 1; i <= 5; ++i) w.scene.createNode("node" + std::to_string(i), start);
        // Added last, because it looks up the name text and the start nodes and records its
        // position when it is created.
        c->addComponent<MoveTeamItem>();
        return c;
    }
    void drag(Vec2 from, Vec2 to) {
        w.scene.input().pressPointer(from);
        w.scene.input().movePointer({(from.x + to.x) / 2, (from.y + to.y) / 2});
        w.scene.input().movePointer(to);
        w.frame();
        w.scene.input().releasePointer(to);
        w.frame();
    }
};

TEST_F(DragTest, CreationFindsTheCardsParts) {
    Node* c = card("Card", 100, 100);
    auto* m = c->getComponent<MoveTeamItem>();
    EXPECT_EQ(m->nameAndLv.get(), c->find("NameText")->getComponent<Text>());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m->Starts[i].get(), c->find("StartNode/node" + std::to_string(i + 1)));
    EXPECT_EQ(m->originalPosition, (Vec3{100, 100, 0}));
}

TEST_F(DragTest, DropOnNothingGoesBackDropOnASlotStays) {
    ScopedLogCapture log;
    // A slot is told by the name of the node under the pointer, so a plain panel with this name is
    // enough.
    panel(w, "SortTeamBoxGird", 600, 100);
    Node* c = card("Card", 100, 100);
    drag({100, 100}, {900, 500});  // nothing there
    EXPECT_EQ(c->worldPosition(), (Vec3{100, 100, 0}));
    // Hits must be on again after a drop, or the card could not be picked up for the next drag.
    EXPECT_TRUE(c->getComponent<HitGroup>()->blocksHits());
    EXPECT_TRUE(log->contains("OnBeginDrag = &&&&&&&&&&&&&&&&&&&&"));
    EXPECT_TRUE(log->contains("OnDrag = %%%%%%%%%%%"));
    EXPECT_TRUE(log->contains("OnEndDrag = %%%%%%%%%%%"));

    drag({100, 100}, {620, 110});  // on the slot: stays where released, not snapped or re-parented
    EXPECT_EQ(c->worldPosition(), (Vec3{620, 110, 0}));
    EXPECT_EQ(c->parent(), list);
    EXPECT_TRUE(log->contains("移动至物品格子上"));
    EXPECT_TRUE(c->getComponent<HitGroup>()->blocksHits());

    drag({620, 110}, {900, 500});  // back to where this drag began: the slot
    EXPECT_EQ(c->worldPosition(), (Vec3{620, 110, 0}));
}

TEST_F(DragTest, DropOnAnotherCardCountsOnlyOnItsRoot) {
    ScopedLogCapture log;
    // Both cards share a name because the drop compares names: b's root matches the dragged card,
    // while its NameText child, 30 from the centre at y 130, does not.
    Node* a = card("Card", 100, 100);
    Node* b = card("Card", 400, 100);
    drag({100, 100}, {400, 130});  // over b's name text: names differ, back it goes
    EXPECT_EQ(a->worldPosition(), (Vec3{100, 100, 0}));
    drag({100, 100}, {400, 60});  // over b's root
    EXPECT_EQ(a->worldPosition(), (Vec3{400, 60, 0}));
    EXPECT_TRUE(log->contains("移动至包裹中的其它物品上"));
    EXPECT_EQ(list->child(list->childCount() - 1), a);  // drawn above its siblings
    (void)b;
}

// --- gray-out ---

struct GrayTest : ::testing::Test {
    World w;
    GrayTest() { resources().setPackageFolder(HM_SOURCE_DIR "/assets"); }
};

TEST_F(GrayTest, GrayThenRestoreAcrossSubtreesSkippingHiddenOnes) {
    Node* a = panel(w, "a", 0, 0);
    a->addComponent<Text>();
    Node* aKid = panel(w, "kid", 0, 0, a);
    Node* hidden = panel(w, "hidden", 0, 0, a);
    hidden->setActive(false);
    Node* b = panel(w, "b", 0, 0);
    auto* raw = w.scene.createNode("raw", b)->addComponent<RawImage>();
    auto grayImage = resources().loadMaterial("Shader/Unlit_ShaderGray");
    auto grayText = resources().loadMaterial("Shader/FontMaterialGray");
    ASSERT_TRUE(grayImage && grayText);

    UIShader shader;
    shader.SetGray(a, true);
    EXPECT_EQ(a->getComponent<Image>()->material(), grayImage);
    EXPECT_EQ(a->getComponent<Text>()->material(), grayText);
    EXPECT_EQ(aKid->getComponent<Image>()->material(), grayImage);
    EXPECT_EQ(hidden->getComponent<Image>()->material(), nullptr);  // hidden: not gathered

    shader.SetGray(b, false);  // restores b and everything gathered from a
    EXPECT_EQ(a->getComponent<Image>()->material(), nullptr);
    EXPECT_EQ(aKid->getComponent<Image>()->material(), nullptr);
    EXPECT_EQ(raw->material(), nullptr);  // raw images are never gathered
    // The list grows from call to call: a and its visible kid came from the first, b from the
    // second; the hidden node and the raw image add nothing.
    EXPECT_EQ(shader.gatheredImages(), 3u);  // a, kid, b

    // An element gathered and destroyed since is skipped.
    aKid->destroy();
    w.frame();
    shader.SetGray(b, true);
    EXPECT_EQ(a->getComponent<Image>()->material(), grayImage);
}

TEST_F(GrayTest, SetShaderOnOneNode) {
    Node* img = panel(w, "img", 0, 0);
    Node* kid = panel(w, "kid", 0, 0, img);
    UIShader shader;
    shader.SetShader(img, "Unlit_ShaderGray", true);
    EXPECT_EQ(img->getComponent<Image>()->material(), resources().loadMaterial("Shader/Unlit_ShaderGray"));
    EXPECT_EQ(kid->getComponent<Image>()->material(), nullptr);
    shader.SetShader(img, "NoSuchMaterial", false);
    EXPECT_EQ(img->getComponent<Image>()->material(), nullptr);
    auto* raw = w.scene.createNode("raw")->addComponent<RawImage>();
    // SetShader does reach raw images, which SetGray passes over.
    shader.SetShader(raw->node(), "FontMaterialGray", false);
    EXPECT_NE(raw->material(), nullptr);
    Node* plain = w.scene.createNode("plain");
    shader.SetShader(plain, "Unlit_ShaderGray", false);  // nothing to change
}

// --- timed actions and the transition ---

struct Owner : Component {};

TEST(TimedActions, InvokeOnceAfterTheDelayNeverInsideTheCall) {
    World w;
    auto* owner = w.scene.createNode("o")->addComponent<Owner>();
    int calls = 0;
    InvokeTool::Invoke(owner, [&] { ++calls; }, 0);
    EXPECT_EQ(calls, 0);
    // Even a delay of 0 waits for the next frame, so the caller finishes its own work before the
    // callback runs.
    w.frame();
    EXPECT_EQ(calls, 1);
    w.frames(3);
    EXPECT_EQ(calls, 1);

    TaskHandle h = InvokeTool::Invoke(owner, [&] { ++calls; }, 1);
    w.frames(4);
    InvokeTool::StopInvoke(owner, h);
    w.runFor(2);
    EXPECT_EQ(calls, 1);
}

TEST(TimedActions, RepeatAfterTheDelayThenEveryDurationUntilStopped) {
    World w;
    auto* owner = w.scene.createNode("o")->addComponent<Owner>();
    std::vector<double> at;
    // The first call comes at the delay, 2 s, and the later ones 0.5 s apart. These times and the
    // frame step are exact in binary, which lets the list be compared for equality.
    TaskHandle h = InvokeTool::InvokeRepeat(owner, [&] { at.push_back(w.now()); }, 2, 0.5f);
    w.runFor(3.5);
    EXPECT_EQ(at, (std::vector<double>{2.0, 2.5, 3.0, 3.5}));
    auto* other = w.scene.createNode("x")->addComponent<Owner>();
    // The handle counts only together with the component that started the task, so the fifth call
    // still comes at 4.0.
    InvokeTool::StopInvoke(other, h);  // another component's stop does not affect it
    w.runFor(0.5);
    EXPECT_EQ(at.size(), 5u);
    owner->node()->destroy();
    w.runFor(2);
    EXPECT_EQ(at.size(), 5u);
}

TEST(TimedActions, FailingCallbackEndsOnlyItsOwnTask) {
    ScopedLogCapture log;
    World w;
    auto* owner = w.scene.createNode("o")->addComponent<Owner>();
    int good = 0;
    // It throws on its first run. The exception has to be caught around that one task, or the good
    // one would miss its turn in the same frame.
    TaskHandle bad = InvokeTool::InvokeRepeat(owner, [] { throw std::runtime_error("callback broke"); }, 0, 0.125f);
    InvokeTool::InvokeRepeat(owner, [&] { ++good; }, 0, 0.125f);
    w.frames(4);
    EXPECT_FALSE(bad.running());
    EXPECT_EQ(good, 4);
    EXPECT_TRUE(log->contains("callback broke"));
}

TEST(TimedActions, SoundSourceGoesAfterItsClipTheNodeStays) {
    World w;
    auto* owner = w.scene.createNode("o")->addComponent<Owner>();
    Node* speaker = w.scene.createNode("speaker");
    auto* sound = speaker->addComponent<SoundSource>();
    sound->setClip({"tap", 3});
    Ref<SoundSource> ref = sound;
    InvokeTool::EeventDestroySound(owner, sound);
    w.runFor(2.875);
    EXPECT_TRUE(ref);
    w.frames(2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(w.scene.find("speaker"), speaker);
}

TEST(Transition, SlidesFadesThenRemovesItself) {
    // Runs are counted as slide, fade and removal: 900 to -1000 takes 19 moves of 100, alpha 1
    // takes 20 cuts of 0.05, and one last run removes the node. So 19 + 20 + 1 = 40, 20 + 1 = 21
    // when the slide is already done, 19 + 1 = 20 when the image starts clear, and 1 when neither
    // is needed.
    struct Case {
        float x, alpha;
        int steps;  // runs of the step until the node is gone
    } cases[] = {{900, 1, 40}, {-1000, 1, 21}, {-1200, 0, 1}, {900, 0, 20}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.x);
        World w;
        w.step = 1.0 / 16;  // slower than the step: about 1.5 steps a frame
        Node* n = w.scene.createNode("Cutover");
        n->setLocalPosition({c.x, 0, 0});
        auto* img = w.scene.createNode("Image (2)", n)->addComponent<Image>();
        img->setColor({1, 1, 1, c.alpha});
        n->addComponent<CutoverAnima>();
        Ref<Node> ref = n;
        int frames = 0;
        // The limit turns a transition that never ends into a failure instead of a hang.
        while (ref && frames < 1000) {
            w.frame();
            ++frames;
        }
        EXPECT_FALSE(ref);
        // The step runs at 24 a second from the first frame on.
        double seconds = (c.steps - 1) * CutoverAnima::kStepInterval;
        // The first run falls on the first frame, so 40 runs span 39 intervals, 39/24 or about
        // 1.63 s. Two frames of slack allow for runs that are only seen at the end of a frame.
        EXPECT_NEAR(frames * w.step, seconds, 2 * w.step);
    }
}

TEST(Transition, AlphaEndsJustBelowZero) {
    World w;
    Node* n = w.scene.createNode("Cutover");
    n->setLocalPosition({900, 0, 0});
    auto* img = w.scene.createNode("Image (2)", n)->addComponent<Image>();
    n->addComponent<CutoverAnima>();
    float lastAlpha = 1;
    float lastX = 900;
    Ref<Node> ref = n;
    while (ref) {
        // Read before the frame, because the frame that removes the node takes the image with it
        // and leaves both pointers dangling.
        lastAlpha = img->color().a;
        lastX = n->localPosition().x;
        w.frame();
    }
    EXPECT_FLOAT_EQ(lastX, -1000);
    EXPECT_LT(lastAlpha, 0);
    // 0.05 has no exact binary form, so twenty cuts from 1 end slightly under 0 and not on it.
    EXPECT_GT(lastAlpha, -1e-6f);
}

TEST(SmallComponents, TestComponentWritesItsLine) {
    ScopedLogCapture log;
    World w;
    w.scene.createNode("t")->addComponent<TestComponent>()->InitTest();
    EXPECT_EQ(log->texts(LogLevel::Info), std::vector<std::string>{"测试2222！"});
}

}  // namespace
}  // namespace hm
