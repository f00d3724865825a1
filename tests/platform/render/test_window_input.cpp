/*
 * Feeds hand-made SDL events to the window's input and checks what the scene makes of them:
 * dragging, typing, hovering, scrolling, the back key and quitting. In the fixture tests an event
 * goes through feed to WindowInput::handle, which maps window positions to screen positions and
 * hands them to the scene's input; World::frame then has to run before the outcome is looked at.
 * One test goes through SDL's own event queue and an AppWindow instead, and the last checks the
 * arithmetic of ViewMapping alone.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/render/app_window.h"
#include "platform/render/offscreen_shot.h"
#include "platform/render/window_input.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_group.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "platform/render/pixels.h"
#include "support/world.h"
#include "ui/drag/move_team_item.h"

namespace hm {
namespace {

using test::World;

// Every type but motion is filled in as a left-button event. Motions get no mask of held buttons,
// so a drag made of them works only because the earlier press is remembered.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

// A window half the canvas's size: window (x, y) is screen (2x, 720 - 2y).
struct WindowInputTest : ::testing::Test {
    World w;
    ViewMapping mapping{{1280, 720}, {640, 360}};
    // Bound to the scene's input, so the world must be declared above it: members are built in
    // this order and destroyed in reverse.
    WindowInput input{w.scene.input()};
    bool feed(const SDL_Event& e) { return input.handle(e, mapping); }
};

TEST_F(WindowInputTest, MouseDragMovesATeamCardToTheOtherSlot) {
    Node* canvas = w.scene.createNode("Canvas");
    canvas->setLocalPosition({640, 360, 0});
    canvas->setSize({1280, 720});
    auto slot = [&](float x) {
        Node* s = w.scene.createNode(MoveTeamItem::kSlotName, canvas);
        s->setWorldPosition({x, 360, 0});
        s->setSize({200, 260});
        s->addComponent<Image>()->setColor({0.2f, 0.2f, 0.2f, 1});
        return s;
    };
    slot(300);
    Node* right = slot(980);
    Node* card = w.scene.createNode("Card", canvas);
    card->setWorldPosition({300, 360, 0});
    card->setSize({160, 220});
    card->addComponent<Image>()->setColor({0.9f, 0.6f, 0.1f, 1});
    Node* name = card->createChild("NameText");
    name->setSize({160, 40});
    // The label covers the middle of the card, where the press lands; not catching hits, it leaves
    // the press to the card's image.
    name->addComponent<Text>()->setCatchesHits(false);
    Node* stars = card->createChild("StartNode");
    for (int i = 1; i <= 5; ++i) stars->createChild("node" + std::to_string(i));
    card->addComponent<MoveTeamItem>();
    w.frame();

    // From the left slot (window 150, 180) across to the right one (window 490, 180).
    ASSERT_TRUE(feed(mouse(SDL_MOUSEBUTTONDOWN, 150, 180)));
    w.frame();
    // Nine moves, a frame after each, from window x 170 to 490. The last, (490, 182), is screen (2
    // * 490, 720 - 2 * 182) = (980, 356).
    for (int x = 170; x <= 490; x += 40) {
        feed(mouse(SDL_MOUSEMOTION, x, 182));
        w.frame();
    }
    feed(mouse(SDL_MOUSEBUTTONUP, 490, 182));
    w.frame();

    EXPECT_FALSE(input.pointerHeld());
    Vec3 at = card->worldPosition();
    EXPECT_NEAR(at.x, 980, 1);
    // The card was pressed at its centre, so its centre ends at the pointer: 356, not the slot's
    // 360, as the drop does not snap it to the slot.
    EXPECT_NEAR(at.y, 356, 1);
    EXPECT_TRUE(card->getComponent<HitGroup>()->blocksHits());
    // And it is drawn there, above the slot.
    OffscreenShot shot;
    const PixelImage& img = shot.capture(w.scene);
    // Image rows count from the top, so screen y 356 is row 720 - 356 = 364. The card's red is
    // about 0.9 * 255 = 229, and the emptied slot's own grey is 0.2 * 255 = 51.
    Rgba there = img.at(980, 364), left = img.at(300, 360);
    EXPECT_GT(there.r, 200);
    EXPECT_LT(left.r, 80);
    (void)right;
}

TEST_F(WindowInputTest, TypedTextGoesToTheInputFieldClickedOn) {
    Node* n = w.scene.createNode("Name");
    n->setWorldPosition({640, 360, 0});
    n->setSize({300, 60});
    n->addComponent<Image>();
    auto* field = n->addComponent<InputField>();
    field->setTextComponent(n->createChild("Text")->addComponent<Text>());
    int submitted = 0;
    field->addSubmitListener([&] { ++submitted; });
    // Press and release share one frame and must still count as a click, or the field would not
    // get the text below.
    feed(mouse(SDL_MOUSEBUTTONDOWN, 320, 180));
    feed(mouse(SDL_MOUSEBUTTONUP, 320, 180));
    w.frame();
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "队伍A");
    feed(typed);
    // Text, backspace and return also share one frame, so they must take effect in the order fed:
    // the backspace removes the A, then the return submits the rest.
    feed(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    feed(key(SDL_KEYDOWN, SDLK_RETURN));
    w.frame();
    EXPECT_EQ(field->text(), "队伍");
    EXPECT_EQ(field->textComponent()->text(), "队伍");
    EXPECT_EQ(submitted, 1);
}

SDL_Event wheel(int x, int y, Uint32 direction) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
}

TEST_F(WindowInputTest, MouseMovesHoverAndTheWheelScrollsTheViewUnderIt) {
    // A 200x200 scroll view at screen (640, 360) over a column 600 high hanging from its top.
    Node* view = w.scene.createNode("View");
    view->setWorldPosition({640, 360, 0});
    view->setSize({200, 200});
    view->addComponent<Image>();
    Node* content = view->createChild("Content");
    content->setSize({200, 600});
    content->setPivot({0.5f, 1});
    content->setLocalPosition({0, 100, 0});
    auto* sv = view->addComponent<ScrollView>();
    sv->setContent(content);
    w.frame();

    feed(mouse(SDL_MOUSEMOTION, 320, 180));  // no button held: hover
    w.frame();
    EXPECT_EQ(w.loop.pointerEvents().hoveredNode(), view);
    feed(wheel(0, -2, SDL_MOUSEWHEEL_NORMAL));  // toward the user: on down the column
    w.frame();
    // A wheel step is worth 50 units, so -2 takes the content from 100 up to 200. The flipped -1
    // below counts as +1 and takes it back to 150.
    EXPECT_EQ(content->localPosition().y, 200);
    feed(wheel(0, -1, SDL_MOUSEWHEEL_FLIPPED));  // "natural" scrolling: the same turn meant up
    w.frame();
    EXPECT_EQ(content->localPosition().y, 150);
    SDL_Event left{};
    left.type = SDL_WINDOWEVENT;
    left.window.event = SDL_WINDOWEVENT_LEAVE;
    feed(left);  // the mouse left the window: nothing is under the pointer
    w.frame();
    EXPECT_EQ(w.loop.pointerEvents().hoveredNode(), nullptr);
}

TEST_F(WindowInputTest, EscapeIsTheBackKeyAndClosingAsksToQuit) {
    feed(key(SDL_KEYDOWN, SDLK_ESCAPE));
    w.frame();
    EXPECT_TRUE(w.scene.input().backKeyDown());
    SDL_Event repeat = key(SDL_KEYDOWN, SDLK_ESCAPE);
    repeat.key.repeat = 1;
    feed(repeat);
    w.frame();
    EXPECT_FALSE(w.scene.input().backKeyDown());  // held, not pressed again
    EXPECT_TRUE(w.scene.input().backKeyHeld());
    feed(key(SDL_KEYUP, SDLK_ESCAPE));
    feed(key(SDL_KEYDOWN, SDLK_a));
    w.frame();
    EXPECT_TRUE(w.scene.input().backKeyUp());
    EXPECT_FALSE(w.scene.input().backKeyHeld());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // False is the answer to a request to quit, and closing the window counts as one even without
    // an SDL_QUIT.
    EXPECT_FALSE(feed(quit));
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_FALSE(feed(close));
}

// The window itself, on SDL's off-screen video driver: events reach the input, frames are shown.
TEST(AppWindow, TakesEventsIntoTheInputAndShowsFrames) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "SDL's video drivers are loaded and unloaded at run time with allocations LeakSanitizer "
                    "reports as leaks it cannot name; the plain build runs this test";
#endif
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    World w;
    Node* panel = w.scene.createNode("Panel");
    panel->setWorldPosition({640, 360, 0});
    panel->addComponent<Image>();
    panel->addComponent<Button>();
    std::string whyNot;
    // SDL reads SDL_VIDEODRIVER when its video starts, so the variable has to be set before this
    // call. Declared after the world, the window is destroyed before the scene it was given.
    auto window = AppWindow::open("test", {640, 360}, w.scene, defaultUiFont(), whyNot);
    ::unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(window) << whyNot;
    SDL_Event down = mouse(SDL_MOUSEBUTTONDOWN, 320, 180);
    SDL_PushEvent(&down);
    EXPECT_TRUE(window->pumpEvents());
    w.frame();
    EXPECT_EQ(w.loop.pointerEvents().pressedNode(), panel);
    window->present();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window->pumpEvents());
}

TEST(ViewMapping, FitsTheReferenceCentredAndMapsBothWays) {
    // The scale is the smaller of 1920 / 1280 and 720 / 720, so 1, and the 640 columns left over
    // make two bars of 320. Screen y runs up but surface y down, which puts the corner (0, 720) at
    // (320, 0).
    ViewMapping wide({1280, 720}, {1920, 720});  // bars left and right
    EXPECT_FLOAT_EQ(wide.scale(), 1);
    EXPECT_EQ(wide.toSurface({0, 720}), (Vec2{320, 0}));
    EXPECT_EQ(wide.toScreen({320 + 640, 360}), (Vec2{640, 360}));
    // Here the width decides: 640 / 1280 = 0.5. The picture is 360 high between bars of 60, so its
    // bottom edge is at 60 + 360 = 420.
    ViewMapping small({1280, 720}, {640, 480});  // bars above and below
    EXPECT_FLOAT_EQ(small.scale(), 0.5f);
    EXPECT_EQ(small.toSurface({1280, 0}), (Vec2{640, 420}));
    EXPECT_EQ(small.toScreen(small.toSurface({123, 456})), (Vec2{123, 456}));
    // Even empty sizes must give a scale above zero, as mapping back to the screen divides by it.
    ViewMapping degenerate({0, 0}, {0, 0});
    EXPECT_GT(degenerate.scale(), 0);
}

}  // namespace
}  // namespace hm
