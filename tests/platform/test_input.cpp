/*
 * Builds small scenes of panels and checks which node a screen point hits, then which handlers a
 * press, a move or a release reaches. The hit tests ask the scene directly; the pointer tests feed
 * positions to the scene's input, run frames, and compare the words the handlers wrote into a
 * string list, so order and absence count as much as presence. Expected points follow from panels
 * 100 units wide and high, centred on the position given to them.
 */
#include <gtest/gtest.h>

#include "platform/input/hit_test.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_group.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_relay.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

using test::panel;

// j starts out null and the handlers write through it unchecked, so it must be set before the
// first event; probe() does that. Several probes can share one list, told apart by their tags.
struct Probe : Component, PointerDownHandler, PointerUpHandler, PointerClickHandler {
    std::vector<std::string>* j = nullptr;
    std::string tag;
    void onPointerDown(PointerEvent&) override { j->push_back(tag + ":down"); }
    void onPointerUp(PointerEvent&) override { j->push_back(tag + ":up"); }
    void onPointerClick(PointerEvent&) override { j->push_back(tag + ":click"); }
};

struct Dragger : Component, BeginDragHandler, DragHandler, EndDragHandler {
    std::vector<std::string> j;
    Ref<Node> endHit;
    void onBeginDrag(PointerEvent&) override { j.push_back("begin"); }
    void onDrag(PointerEvent& e) override { j.push_back("drag " + std::to_string(int(e.position.x))); }
    void onEndDrag(PointerEvent& e) override {
        j.push_back("end");
        endHit = e.hit;
    }
};

// Keeps the address of j, so the list must outlive the component; a test has to declare it before
// its World, as locals are destroyed in reverse order.
Probe* probe(Node* n, std::vector<std::string>& j, std::string tag) {
    auto* p = n->addComponent<Probe>();
    p->j = &j;
    p->tag = std::move(tag);
    return p;
}

// A frame follows both the press and the release, so the two are handled apart and the results can
// be read once this returns. No move is sent between the two points.
void tap(World& w, Vec2 down, Vec2 up) {
    w.scene.input().pressPointer(down);
    w.frame();
    w.scene.input().releasePointer(up);
    w.frame();
}

TEST(HitTest, TopmostInDrawingOrder) {
    World w;
    Node* back = panel(w, "back", 50, 50);
    Node* front = panel(w, "front", 80, 50);
    Node* kid = panel(w, "kid", 0, 0, back);  // child of back, drawn above back but below front
    kid->setLocalPosition({-40, 0, 0});       // at (10, 50)

    // back covers x 0 to 100, front 30 to 130 and kid -40 to 60. At 90 back and front overlap and
    // front, drawn later, wins; at -1 only kid remains, so a child is hit outside its parent's
    // rectangle too.
    EXPECT_EQ(hitTest(w.scene, {90, 50}), front);
    EXPECT_EQ(hitTest(w.scene, {10, 50}), kid);
    EXPECT_EQ(hitTest(w.scene, {-1, 50}), kid);
    EXPECT_EQ(hitTest(w.scene, {500, 500}), nullptr);

    front->setActive(false);  // hidden nodes are never hit
    EXPECT_EQ(hitTest(w.scene, {90, 50}), back);

    back->getComponent<Image>()->setCatchesHits(false);
    // x = 70 lies to the right of kid's edge at 60, so once back's image stops catching hits
    // nothing is left there.
    EXPECT_EQ(hitTest(w.scene, {70, 50}), nullptr);
}

TEST(HitTest, GroupThatPassesHitsRevealsTheNodeBelow) {
    World w;
    Node* below = panel(w, "below", 50, 50);
    Node* card = panel(w, "card", 50, 50);
    Node* label = panel(w, "label", 0, 0, card);
    auto* group = card->addComponent<HitGroup>();
    EXPECT_EQ(hitTest(w.scene, {50, 50}), label);
    group->setBlocksHits(false);  // the card and its children let hits pass
    EXPECT_EQ(hitTest(w.scene, {50, 50}), below);
}

TEST(HitTest, RectangleFollowsPivotScaleAndRotation) {
    World w;
    Node* n = panel(w, "n", 0, 0);
    n->setPivot({0, 0});  // rectangle from (0,0) to (100,100)
    EXPECT_EQ(hitTest(w.scene, {-10, 50}), nullptr);
    EXPECT_EQ(hitTest(w.scene, {90, 90}), n);
    n->setLocalScale({0.5f, 0.5f, 0});  // (0,0)..(50,50); a flat z changes nothing on screen
    EXPECT_EQ(hitTest(w.scene, {90, 90}), nullptr);
    EXPECT_EQ(hitTest(w.scene, {40, 40}), n);
    // The scale goes back to 1 first, so that the rotation alone accounts for the next numbers: a
    // quarter turn takes the corner (100, 100) to (-100, 100).
    n->setLocalScale({1, 1, 1});
    n->setLocalRotation(Quat::axisAngle({0, 0, 1}, 90));  // now (-100,0)..(0,100)
    EXPECT_EQ(hitTest(w.scene, {-50, 50}), n);
    EXPECT_EQ(hitTest(w.scene, {50, 50}), nullptr);
}

TEST(HitTest, ScreenPointOntoANodesPlane) {
    World w;
    Node* n = panel(w, "n", 10, 20);
    n->setLocalPosition({10, 20, 5});
    auto p = screenToPlane(*n, {33, 44});
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->x, 33);
    EXPECT_FLOAT_EQ(p->y, 44);
    EXPECT_FLOAT_EQ(p->z, 5);
    n->setLocalRotation(Quat::axisAngle({0, 1, 0}, 90));  // seen edge-on: no point
    EXPECT_FALSE(screenToPlane(*n, {33, 44}));
}

TEST(PointerEvents, UpGoesToThePressedNodeClickOnlyWhenReleasedOverIt) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    probe(panel(w, "a", 50, 50), j, "a");
    probe(panel(w, "b", 300, 50), j, "b");

    tap(w, {50, 50}, {52, 50});
    EXPECT_EQ(j, (std::vector<std::string>{"a:down", "a:up", "a:click"}));

    j.clear();
    tap(w, {50, 50}, {300, 50});  // released over b
    EXPECT_EQ(j, (std::vector<std::string>{"a:down", "a:up"}));

    j.clear();
    tap(w, {500, 500}, {50, 50});  // pressed over nothing
    EXPECT_TRUE(j.empty());
}

TEST(PointerEvents, EventsTravelUpToTheNearestHandler) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    Node* card = panel(w, "card", 50, 50);
    probe(card, j, "card");
    panel(w, "icon", 0, 0, card);  // no handler of its own
    tap(w, {50, 50}, {50, 50});
    EXPECT_EQ(j, (std::vector<std::string>{"card:down", "card:up", "card:click"}));
}

TEST(PointerEvents, ButtonBeforeALaterRelayAndRelayEntriesInOrder) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    Node* n = panel(w, "btn", 50, 50);
    auto* button = n->addComponent<Button>();
    button->addClickListener([&] { j.push_back("button"); });
    // Both components sit on one node and both get the click, in the order they were added, so the
    // relay has to be added after the button for the list expected below.
    auto* relay = n->addComponent<PointerEventRelay>();
    relay->addEntry(PointerEventKind::PointerClick, [&](PointerEvent&) { j.push_back("relay click 1"); });
    relay->addEntry(PointerEventKind::PointerDown, [&](PointerEvent&) { j.push_back("relay down"); });
    relay->addEntry(PointerEventKind::PointerClick, [&](PointerEvent&) { j.push_back("relay click 2"); });
    tap(w, {50, 50}, {50, 50});
    EXPECT_EQ(j, (std::vector<std::string>{"relay down", "button", "relay click 1", "relay click 2"}));

    j.clear();
    // A button that is not interactable skips its own listener but does not keep the click from
    // the relay beside it.
    button->setInteractable(false);
    EXPECT_TRUE(button->showsDisabledLook());
    tap(w, {50, 50}, {50, 50});
    EXPECT_EQ(j, (std::vector<std::string>{"relay down", "relay click 1", "relay click 2"}));
}

TEST(PointerEvents, RelayTakesOnlyTheKindsItHasEntriesFor) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    Node* outer = panel(w, "outer", 50, 50);
    probe(outer, j, "outer");
    Node* inner = panel(w, "inner", 0, 0, outer);
    inner->addComponent<PointerEventRelay>()->addEntry(PointerEventKind::PointerDown,
                                                        [&](PointerEvent&) { j.push_back("inner down"); });
    tap(w, {50, 50}, {50, 50});
    // The relay took the press; its node has no click handler, so no click reaches anyone.
    EXPECT_EQ(j, (std::vector<std::string>{"inner down"}));
}

TEST(PointerEvents, DragBeginsPastTheThresholdAndCancelsTheClick) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    Node* card = panel(w, "card", 50, 50);
    probe(card, j, "card");
    auto* d = card->addComponent<Dragger>();
    Node* slot = panel(w, "slot", 300, 50);
    // Puts card above slot in drawing order. Dragger does not move card, which stays around x =
    // 50, so the release at 300 still finds slot.
    card->setAsLastSibling();

    auto& in = w.scene.input();
    in.pressPointer({50, 50});
    in.movePointer({55, 50});  // under the threshold
    w.frame();
    EXPECT_TRUE(d->j.empty());
    // Now 30 away from the press, past the threshold that 5 did not reach. This one move yields
    // both the begin and a drag, and the second move in the same frame still gets a drag of its
    // own.
    in.movePointer({80, 50});
    in.movePointer({120, 50});
    w.frame();
    EXPECT_EQ(d->j, (std::vector<std::string>{"begin", "drag 80", "drag 120"}));
    in.releasePointer({300, 50});
    w.frame();
    EXPECT_EQ(d->j.back(), "end");
    EXPECT_EQ(d->endHit.get(), slot);
    EXPECT_EQ(j, (std::vector<std::string>{"card:down", "card:up"}));  // no click after a drag
}

TEST(PointerEvents, FailingHandlerIsLoggedOthersStillRun) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    Node* n = panel(w, "n", 50, 50);
    auto* relay = n->addComponent<PointerEventRelay>();
    relay->addEntry(PointerEventKind::PointerDown, [](PointerEvent&) { throw std::runtime_error("x"); });
    // Added after the relay, so its turn comes once the relay's entry has thrown; "p:down" shows
    // that the exception stops neither the next component nor the frame.
    probe(n, j, "p");
    tap(w, {50, 50}, {50, 50});
    EXPECT_EQ(j.front(), "p:down");
}

TEST(BackKey, DownHeldAndUpPerFrame) {
    World w;
    auto& in = w.scene.input();
    in.pressBackKey();
    w.frame();
    // Down holds for the frame that takes up the press and is gone after the next one, while held
    // lasts until the release is handled.
    EXPECT_TRUE(in.backKeyDown());
    EXPECT_TRUE(in.backKeyHeld());
    w.frame();
    EXPECT_FALSE(in.backKeyDown());
    EXPECT_TRUE(in.backKeyHeld());
    in.releaseBackKey();
    w.frame();
    EXPECT_TRUE(in.backKeyUp());
    EXPECT_FALSE(in.backKeyHeld());
}

}  // namespace
}  // namespace hm
