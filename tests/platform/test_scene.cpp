/*
 * Builds small node trees in a fresh World, steps it by hand and checks tree structure, placement,
 * component hooks and destruction. Recorder components append "tag:hook" strings to a vector owned
 * by the test, so comparing the whole vector checks both which hooks ran and in what order. Such a
 * vector must be declared before its World, since locals die in reverse order. Clearing it between
 * steps leaves just the hooks of the next step. Raw pointers hold until the frame that carries out
 * a destroy(); after that, a Ref tells whether the object is gone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/system/log.h"
#include "support/world.h"

namespace hm {
namespace {

using test::Recorder;
using test::World;

TEST(SceneTree, ChildrenPathsAndSceneWideLookup) {
    World w;
    Node* canvas = w.scene.createNode("Canvas");
    Node* manage = canvas->createChild("SceneManage");
    Node* start = manage->createChild("StartScene");
    Node* title = canvas->createChild("Title");
    Node* text = title->createChild("Text");

    EXPECT_EQ(canvas->parent(), nullptr);
    EXPECT_EQ(start->parent(), manage);
    // Paths are relative to the node asked and leave out its own name; a slash goes down one
    // level.
    EXPECT_EQ(canvas->find("SceneManage/StartScene"), start);
    EXPECT_EQ(canvas->find("Title/Text"), text);
    EXPECT_EQ(canvas->find("Title/Nope"), nullptr);
    // An empty path finds nothing, not the node itself.
    EXPECT_EQ(canvas->find(""), nullptr);
    // A bare name is enough here, even for a node two levels below its root.
    EXPECT_EQ(w.scene.find("StartScene"), start);

    // Path lookup sees hidden nodes; the scene-wide lookup does not search hidden subtrees.
    manage->setActive(false);
    // Hiding an ancestor changes the effective state but leaves the node's own flag set, so
    // showing the ancestor again needs no change below it.
    EXPECT_FALSE(start->activeInHierarchy());
    EXPECT_TRUE(start->activeSelf());
    EXPECT_EQ(canvas->find("SceneManage/StartScene"), start);
    EXPECT_EQ(w.scene.find("StartScene"), nullptr);
}

TEST(SceneTree, MoveToEndOfSiblingsAndReparent) {
    World w;
    Node* p = w.scene.createNode("p");
    Node* a = p->createChild("a");
    Node* b = p->createChild("b");
    Node* c = p->createChild("c");
    // Order a, b, c becomes b, c, a: the others close the gap and keep their relative order.
    a->setAsLastSibling();
    ASSERT_EQ(p->childCount(), 3u);
    EXPECT_EQ(p->child(0), b);
    EXPECT_EQ(p->child(1), c);
    EXPECT_EQ(p->child(2), a);
    EXPECT_EQ(a->siblingIndex(), 2u);

    Node* q = w.scene.createNode("q");
    // Reparenting also takes b out of p's child list, so the count drops from 3 to 2.
    b->setParent(q);
    EXPECT_EQ(b->parent(), q);
    EXPECT_EQ(p->childCount(), 2u);
    p->setParent(a);  // would make a loop: refused
    EXPECT_EQ(p->parent(), nullptr);
}

TEST(SceneTree, WorldPlacementFollowsParents) {
    World w;
    Node* parent = w.scene.createNode("parent");
    parent->setLocalPosition({100, 50, 0});
    parent->setLocalScale({2, 2, 1});
    parent->setLocalRotation(Quat::axisAngle({0, 0, 1}, 90));
    Node* child = parent->createChild("child");
    child->setLocalPosition({10, 0, 0});

    Vec3 wp = child->worldPosition();  // (10,0) scaled to (20,0), turned to (0,20), moved
    EXPECT_NEAR(wp.x, 100, 1e-4);
    EXPECT_NEAR(wp.y, 70, 1e-4);

    // The inverse of the placement above: (90,50) less the parent's (100,50) is (-10,0), turned
    // back by 90 degrees gives (0,10), and divided by the scale 2 gives (0,5).
    child->setWorldPosition({90, 50, 0});
    Vec3 lp = child->localPosition();
    EXPECT_NEAR(lp.x, 0, 1e-4);
    EXPECT_NEAR(lp.y, 5, 1e-4);
    Vec3 back = child->worldPosition();
    EXPECT_NEAR(back.x, 90, 1e-4);
    EXPECT_NEAR(back.y, 50, 1e-4);

    // A parent flattened along z (scale 0) still places x and y.
    parent->setLocalScale({2, 2, 0});
    // Undoing a z scale of 0 would mean dividing 0 by 0, which gives NaN and would spoil later
    // placements; x and y must still be solved from their own scales.
    child->setWorldPosition({100, 60, 0});
    EXPECT_NEAR(child->worldPosition().y, 60, 1e-4);
    EXPECT_FALSE(std::isnan(child->localPosition().z));
}

TEST(SceneTree, RotateTurnsAboutOwnAxis) {
    World w;
    Node* n = w.scene.createNode("n");
    // The steps add up, 18 times -5 degrees, and carry the x axis onto -y. The tolerance below
    // leaves room for the rounding gathered over 18 rotations.
    for (int i = 0; i < 18; ++i) n->rotate({0, 0, -5});  // -90 degrees in all
    Vec3 x = n->localRotation().rotate({1, 0, 0});
    EXPECT_NEAR(x.x, 0, 1e-4);
    EXPECT_NEAR(x.y, -1, 1e-4);
}

TEST(Components, LifecycleHooksInOrder) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    std::vector<std::string> created;
    World w;
    Node* n = w.scene.createNode("n");
    auto* r = n->addComponent<Recorder>();
    r->journal = &j;
    r->tag = "r";
    // onCreate ran inside addComponent, before the journal was set: use a second one for it.
    struct Early : Recorder {
        // The constructor runs before onCreate, so setting the journal here is early enough to
        // record the create hook, unlike the assignments made on r after addComponent returned.
        explicit Early(std::vector<std::string>* jj) {
            journal = jj;
            tag = "e";
        }
    };
    // Arguments of addComponent go on to the component's constructor. This recorder keeps its own
    // vector, so its later hooks do not mix with those of r in j.
    n->addComponent<Early>(&created);
    EXPECT_EQ(created, std::vector<std::string>{"e:create"});

    w.frame();
    w.frame();
    // The first hook runs once, ahead of the frame hook and within the same frame; the second
    // frame adds a frame hook alone.
    EXPECT_EQ(j, (std::vector<std::string>{"r:first", "r:frame", "r:frame"}));

    j.clear();
    n->setActive(false);
    w.frame();
    EXPECT_TRUE(j.empty());
    n->setActive(true);

    // Empties the journal after reactivation, so that the comparison below covers shutdown alone:
    // quit comes before destroy.
    j.clear();
    w.loop.shutdown();
    EXPECT_EQ(j, (std::vector<std::string>{"r:quit", "r:destroy"}));
}

TEST(Components, FirstRunWaitsUntilTheNodeIsActive) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    Node* n = w.scene.createNode("n");
    // Hidden before the component is added, so there is no active moment in which its first run
    // could happen.
    n->setActive(false);
    auto* r = n->addComponent<Recorder>();
    r->journal = &j;
    r->tag = "r";
    w.frames(3);
    EXPECT_TRUE(j.empty());
    n->setActive(true);
    w.frame();
    // The first run was put off, not lost: it comes in the first active frame, directly before
    // that frame's own hook.
    EXPECT_EQ(j, (std::vector<std::string>{"r:first", "r:frame"}));
}

TEST(Components, ComponentsAddedDuringAFrameStartNextFrame) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    struct Spawner : Component {
        std::vector<std::string>* j = nullptr;
        bool done = false;
        void onFrame() override {
            // Spawns a single Recorder; without the guard, each further frame would add another
            // one to the node.
            if (done) return;
            done = true;
            auto* r = node()->addComponent<Recorder>();
            r->journal = j;
            r->tag = "late";
        }
    };
    Node* n = w.scene.createNode("n");
    n->addComponent<Spawner>()->j = &j;
    w.frame();
    // The spawner ran in this frame and added to the very node being processed, yet the newcomer
    // has to wait. A component list that grows during a frame must not be picked up halfway
    // through.
    EXPECT_TRUE(j.empty());
    w.frame();
    EXPECT_EQ(j, (std::vector<std::string>{"late:first", "late:frame"}));
}

TEST(Components, FailingHookIsLoggedAndTheFrameGoesOn) {
    ScopedLogCapture log;
    World w;
    struct Bad : Component {
        void onFrame() override { throw std::runtime_error("boom"); }
    };
    struct Counter : Component {
        int frames = 0;
        void onFrame() override { ++frames; }
    };
    Node* n = w.scene.createNode("n");
    // Added before the counter on the same node, so its exception comes first and would stop the
    // counter if it escaped the hook call.
    n->addComponent<Bad>();
    auto* c = n->addComponent<Counter>();
    w.frames(2);
    EXPECT_EQ(c->frames, 2);
    EXPECT_TRUE(log->contains("boom"));
    // One error per frame: a component that throws is not switched off and is called again in the
    // second frame.
    EXPECT_EQ(log->texts(LogLevel::Error).size(), 2u);
}

TEST(Components, LookupByTypeInOrderAdded) {
    World w;
    struct A : Component {};
    struct B : A {};
    Node* n = w.scene.createNode("n");
    // The derived type goes in first, so a lookup for A that wanted an exact match would skip it
    // and return a instead.
    auto* b = n->addComponent<B>();
    auto* a = n->addComponent<A>();
    EXPECT_EQ(n->getComponent<A>(), b);  // first that is an A
    EXPECT_EQ(n->getComponent<B>(), b);
    EXPECT_EQ(n->getComponents<A>(), (std::vector<A*>{b, a}));
}

TEST(Destruction, TakesEffectAtTheEndOfTheFrame) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    Node* top = w.scene.createNode("top");
    Node* kid = top->createChild("kid");
    auto* r = kid->addComponent<Recorder>();
    r->journal = &j;
    r->tag = "kid";
    // Refs do not keep their targets alive; they turn null once the object is destroyed, which
    // makes them fit to ask after the frame, when top, kid and r must not be used.
    Ref<Node> topRef = top;
    Ref<Node> kidRef = kid;
    Ref<Recorder> compRef = r;

    top->destroy();
    // Still there for the rest of the frame.
    EXPECT_TRUE(topRef);
    EXPECT_TRUE(kidRef);
    // Between the request and the end of the frame the node is marked, but lookups still return
    // its subtree.
    EXPECT_TRUE(top->destroyPending());
    EXPECT_EQ(w.scene.find("kid"), kid);

    w.frame();
    EXPECT_FALSE(topRef);
    EXPECT_FALSE(kidRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(topRef.get(), nullptr);
    EXPECT_EQ(w.scene.find("kid"), nullptr);
    EXPECT_TRUE(w.scene.roots().empty());
    // The component still ran this frame, then was destroyed.
    EXPECT_EQ(j, (std::vector<std::string>{"kid:first", "kid:frame", "kid:destroy"}));
}

TEST(Destruction, ComponentAloneLeavesItsNode) {
    World w;
    Node* n = w.scene.createNode("n");
    auto* r = n->addComponent<Recorder>();
    Ref<Recorder> ref = r;
    r->destroy();
    r->destroy();  // asking twice is harmless
    w.frame();
    EXPECT_FALSE(ref);
    // The node has dropped the component from its list, while the node itself stays in the scene.
    EXPECT_EQ(n->getComponent<Recorder>(), nullptr);
    EXPECT_TRUE(n->components().empty());
    EXPECT_EQ(w.scene.find("n"), n);
}

TEST(Destruction, HooksMayAskForMoreDestruction) {
    World w;
    Node* other = w.scene.createNode("other");
    struct Chain : Component {
        Ref<Node> next;
        void onDestroy() override {
            // Runs while the end-of-frame destruction is under way, so this request arrives in the
            // middle of that work. The Ref is checked because the next node may already be gone.
            if (auto* n = next.get()) n->destroy();
        }
    };
    Node* n = w.scene.createNode("n");
    n->addComponent<Chain>()->next = other;
    Ref<Node> otherRef = other;
    n->destroy();
    // One frame is enough for both nodes: requests made by destroy hooks are handled in the same
    // round, not left for the next frame.
    w.frame();
    EXPECT_FALSE(otherRef);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The frame loop keeps the active components it collected until the tree changes; every kind
// of change must be seen in the next frame.
TEST(Components, FrameOrderFollowsTreeChangesBetweenFrames) {
    std::vector<std::string> j;
    test::World w;
    auto make = [&](const char* name, Node* parent = nullptr) {
        Node* n = w.scene.createNode(name, parent);
        auto* r = n->addComponent<test::Recorder>();
        r->journal = &j;
        r->tag = name;
        return n;
    };
    Node* a = make("a");
    Node* b = make("b");
    // Uses up the first hooks, so that the later comparisons hold frame hooks alone.
    w.frame();
    j.clear();
    // Both nodes are roots, so this reorders the root list, and the hooks must follow the new
    // order b, a.
    a->setAsLastSibling();
    w.frame();
    EXPECT_EQ(j, (std::vector<std::string>{"b:frame", "a:frame"}));
    j.clear();
    Node* holder = w.scene.createNode("holder");
    holder->setActive(false);
    // The node's own active flag does not change; it drops out of the frame because of its new
    // parent, so a move must refresh the collected list too.
    b->setParent(holder);  // now under a hidden node
    w.frame();
    EXPECT_EQ(j, (std::vector<std::string>{"a:frame"}));
    j.clear();
    a->getComponent<test::Recorder>()->destroy();
    w.frame();
    EXPECT_EQ(j, (std::vector<std::string>{"a:frame", "a:destroy"}));
    j.clear();
    // Nothing is left to run: a has lost its recorder and b sits under the hidden holder.
    w.frame();
    EXPECT_TRUE(j.empty());
}

}  // namespace
}  // namespace hm
