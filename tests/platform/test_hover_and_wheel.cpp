// Hover (pointer enter and exit) and the scroll wheel: which nodes hear of them, and a scroll
// view moved by the wheel.
#include <gtest/gtest.h>

#include "platform/ui/pointer_relay.h"
#include "platform/ui/scroll_view.h"
#include "support/world.h"

namespace hm {
namespace {

using test::panel;
using test::World;

using Journal = std::vector<std::string>;

// Writes the name of the node it sits on, so the journal shows both who was told and in which
// order. The journal pointer must be set before the first event.
struct Hover : Component, PointerEnterHandler, PointerExitHandler {
    Journal* j = nullptr;
    void onPointerEnter(PointerEvent&) override { j->push_back(node()->name() + ":enter"); }
    void onPointerExit(PointerEvent&) override { j->push_back(node()->name() + ":exit"); }
};

// Records the node that handles the wheel and, after "over", the node under the pointer. The two
// differ when the event has travelled up, as in "list 0,-2 over icon".
struct Wheel : Component, ScrollHandler {
    Journal* j = nullptr;
    void onScroll(PointerEvent& e) override {
        j->push_back(node()->name() + " " + std::to_string(int(e.scrollDelta.x)) + "," +
                     std::to_string(int(e.scrollDelta.y)) + " over " + (e.hit ? e.hit->name() : "nothing"));
    }
};

// Works for a component with a public journal pointer named j. The journal is only pointed to, so
// it must outlive the component.
template <class H>
void listen(Node* n, Journal& j) {
    n->addComponent<H>()->j = &j;
}

// A list (no picture of its own) holding two rows side by side; row A holds an icon.
struct Rows {
    Journal j;  // outlives the world, whose teardown may still write
    World w;
    Node* list = w.scene.createNode("list");
    Node* a = panel(w, "A", 50, 50, list);
    Node* b = panel(w, "B", 300, 50, list);
    Node* icon = panel(w, "icon", 0, 0, a);
    Rows() {
        // The icon is kept small so that (20, 50) and (30, 40) fall on A beside it, while (50, 50)
        // falls on the icon.
        icon->setSize({20, 20});
        for (Node* n : {list, a, b, icon}) listen<Hover>(n, j);
    }
    // Input is only queued by the call; the frame delivers it and tells the nodes.
    void moveTo(Vec2 p) {
        w.scene.input().movePointer(p);
        w.frame();
    }
};

const Vec2 kNowhere{600, 600}, kOnA{20, 50}, kOnIcon{50, 50}, kOnB{300, 50};

TEST(Hover, EachNodeThePointerComesOverOrLeavesIsTold) {
    struct Case {
        const char* what;
        Vec2 from, to;
        Journal heard;
    };
    // Nodes left are told from the innermost outwards, nodes entered from the outermost inwards,
    // and those holding both places hear nothing. From the icon to B, the icon and A are left and
    // B is entered, while the list stays hovered throughout.
    const Case cases[] = {
        {"enter", kNowhere, kOnA, {"list:enter", "A:enter"}},
        {"exit", kOnA, kNowhere, {"A:exit", "list:exit"}},
        {"between siblings", kOnA, kOnB, {"A:exit", "B:enter"}},
        {"into a child", kOnA, kOnIcon, {"icon:enter"}},
        {"from a child onto its parent", kOnIcon, kOnA, {"icon:exit"}},
        {"straight into a child", kNowhere, kOnIcon, {"list:enter", "A:enter", "icon:enter"}},
        {"from a child to its parent's sibling", kOnIcon, kOnB, {"icon:exit", "A:exit", "B:enter"}},
        {"within one node", kOnA, {30, 40}, {}},
    };
    for (const Case& c : cases) {
        Rows r;
        r.moveTo(c.from);
        // Drops what was heard on the way to the starting point.
        r.j.clear();
        r.moveTo(c.to);
        EXPECT_EQ(r.j, c.heard) << c.what;
    }
}

TEST(Hover, FollowsPressesDragsAndTheViewsEdge) {
    Rows r;
    auto& in = r.w.scene.input();
    // All three inputs fall into one frame, yet A hears both enter and exit: they are worked
    // through one after another, not reduced to the last place.
    in.pressPointer(kOnA);  // a press is where the pointer now is
    in.movePointer(kOnB);
    in.releasePointer(kOnB);
    r.w.frame();
    EXPECT_EQ(r.j, (Journal{"list:enter", "A:enter", "A:exit", "B:enter"}));
    r.j.clear();
    in.leavePointer();  // the mouse left the window
    r.w.frame();
    EXPECT_EQ(r.j, (Journal{"B:exit", "list:exit"}));
    EXPECT_EQ(r.w.loop.pointerEvents().hoveredNode(), nullptr);
}

TEST(Hover, AStillPointerHearsOfNodesThatComeAndGo) {
    Rows r;
    r.moveTo(kOnIcon);
    r.j.clear();
    // The pointer is still over A, which was entered before, so only the icon's exit is heard.
    r.icon->setActive(false);
    r.w.frame();
    EXPECT_EQ(r.j, (Journal{"icon:exit"}));
    r.j.clear();
    // The cover is not a child of the list, so the pointer leaves the whole chain of A and list,
    // not A alone.
    Node* cover = panel(r.w, "cover", 50, 50);  // drawn above the rows
    listen<Hover>(cover, r.j);
    r.w.frame();
    EXPECT_EQ(r.j, (Journal{"A:exit", "list:exit", "cover:enter"}));
    r.j.clear();
    // The first frame still has the cover under the pointer; the second finds the rows again. The
    // destroyed cover hears no exit.
    cover->destroy();
    r.w.frame();  // destroyed at the end of this frame
    r.w.frame();
    EXPECT_EQ(r.j, (Journal{"list:enter", "A:enter"}));
    r.j.clear();
    r.w.frames(3);  // nothing changed: nothing heard
    EXPECT_TRUE(r.j.empty());
}

TEST(Wheel, GoesToTheNearestHandlerFromTheNodeUnderThePointerUp) {
    Rows r;
    auto& in = r.w.scene.input();
    in.scrollWheel({0, 1});  // nowhere yet: the pointer's place is not known
    r.w.frame();
    listen<Wheel>(r.list, r.j);
    // Having a relay is not enough to take the wheel: A's has an entry for presses only, so the
    // event goes on up to the list.
    r.a->addComponent<PointerEventRelay>()->addEntry(PointerEventKind::PointerDown, [](PointerEvent&) {});
    // B's relay does have a scroll entry, so the wheel stops there and the list does not hear it.
    r.b->addComponent<PointerEventRelay>()->addEntry(PointerEventKind::Scroll, [&](PointerEvent& e) {
        r.j.push_back("B relay " + std::to_string(int(e.scrollDelta.y)));
    });
    r.moveTo(kOnIcon);
    r.j.clear();
    // Moves and wheel turns alternate within one frame, and each turn goes to the place the
    // pointer had at that point in the queue.
    in.scrollWheel({0, -2});  // past the icon and A's relay, which does not take the wheel
    in.movePointer(kOnB);
    in.scrollWheel({0, 1});
    in.movePointer(kNowhere);
    in.scrollWheel({1, 0});  // over nothing
    r.w.frame();
    EXPECT_EQ(r.j, (Journal{"list 0,-2 over icon", "icon:exit", "A:exit", "B:enter", "B relay 1", "B:exit",
                            "list:exit"}));
}

// A 200x200 viewport at (500, 300) over content 200 wide and 600 high hanging from its top.
struct ScrollWorld {
    Journal j;
    World w;
    Node* frame = w.scene.createNode("frame");
    Node* view = panel(w, "view", 500, 300, frame);
    Node* content = w.scene.createNode("content", view);
    ScrollView* sv = view->addComponent<ScrollView>();
    ScrollWorld() {
        view->setSize({200, 200});
        // Content 600 high in a view 200 high can travel 400. With the pivot at its top edge, it
        // starts at y = 100, the view's upper edge, and ends at y = 500.
        content->setSize({200, 600});
        content->setPivot({0.5f, 1});
        content->setLocalPosition({0, 100, 0});
        sv->setContent(content);
        // The row's place is 300 + 100 - 100 = 300 in y, exactly under the pointer set below.
        panel(w, "row", 0, -100, content);  // what the pointer is over
        w.scene.input().movePointer({500, 300});
        w.frame();
    }
    // Queues all the notches before running a single frame, then gives the content's place after
    // it.
    Vec3 wheel(Vec2 notches, int times = 1) {
        for (int i = 0; i < times; ++i) w.scene.input().scrollWheel(notches);
        w.frame();
        return content->localPosition();
    }
};

TEST(ScrollViewWheel, MovesANotchAStepClampedAsADragIs) {
    struct Case {
        const char* what;
        bool horizontal, vertical;
        Vec2 notches;
        int times;
        Vec3 at;
    };
    // A notch moves the content 50 units: three lead from 100 to 250, while twenty would lead to
    // 1100 and stop at 500. In a view that only scrolls down, two notches to the right count as
    // two down, giving 200.
    const Case cases[] = {
        {"toward the user: on down the content", false, true, {0, -1}, 1, {0, 150, 0}},
        {"away from the user at the top: clamped", false, true, {0, 1}, 1, {0, 100, 0}},
        {"far on: clamped at the bottom", false, true, {0, -1}, 20, {0, 500, 0}},
        {"to the right in a view that scrolls down", false, true, {1, 0}, 2, {0, 200, 0}},
        {"either way", true, true, {0, -1}, 3, {0, 250, 0}},
    };
    for (const Case& c : cases) {
        ScrollWorld s;
        s.sv->horizontal = c.horizontal;
        s.sv->vertical = c.vertical;
        EXPECT_EQ(s.wheel(c.notches, c.times), c.at) << c.what;
    }
}

TEST(ScrollViewWheel, ASidewaysViewTakesTheWheelDownAsToTheRight) {
    ScrollWorld s;
    s.content->setSize({600, 200});
    s.content->setPivot({0, 0.5f});
    // The pivot is now the left edge, so x = -100 is the start and the content can travel left to
    // -500.
    s.content->setLocalPosition({-100, 0, 0});
    s.sv->vertical = false;
    // At 30 units a notch, two down lead from -100 to -160 and one left back to -130. Nine up
    // would lead to 140, but the start at -100 stops them.
    s.sv->scrollSensitivity = 30;
    EXPECT_EQ(s.wheel({0, -1}, 2), (Vec3{-160, 0, 0}));  // down leads right: the content goes left
    EXPECT_EQ(s.wheel({-1, 0}), (Vec3{-130, 0, 0}));
    EXPECT_EQ(s.wheel({0, 1}, 9), (Vec3{-100, 0, 0}));
}

TEST(ScrollViewWheel, AViewThatCannotMoveLetsTheWheelTravelOn) {
    ScrollWorld s;
    listen<Wheel>(s.frame, s.j);
    // With both directions off the view leaves the event alone, and its parent hears it with the
    // row still named as the node hit.
    s.sv->horizontal = s.sv->vertical = false;
    EXPECT_EQ(s.wheel({0, -1}), (Vec3{0, 100, 0}));
    EXPECT_EQ(s.j, (Journal{"frame 0,-1 over row"}));
    s.j.clear();
    // The same notch now moves the content from 100 to 150, and the parent hears nothing.
    s.sv->vertical = true;
    EXPECT_EQ(s.wheel({0, -1}), (Vec3{0, 150, 0}));
    EXPECT_TRUE(s.j.empty());  // the view took it
}

}  // namespace
}  // namespace hm
