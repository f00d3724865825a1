// Node trees far deeper than any UI needs, as script code can build them: every walk over the
// hierarchy (frame hooks, activity, placement, lookups, hit-testing, pointer events, destruction)
// works on a chain of 200,000 nodes without running out of stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/hit_test.h"
#include "platform/ui/image.h"
#include "support/world.h"

namespace hm {
namespace {

using test::Recorder;
using test::World;

constexpr int kDepth = 200000;

struct Probe : Component, PointerDownHandler, PointerUpHandler, PointerClickHandler {
    std::vector<std::string>* j = nullptr;
    void onPointerDown(PointerEvent&) override { j->push_back("down"); }
    void onPointerUp(PointerEvent&) override { j->push_back("up"); }
    void onPointerClick(PointerEvent&) override { j->push_back("click"); }
};

// A chain of kDepth nodes, each the only child of the one before and one unit to the right of
// it: the deepest node is at x = kDepth - 1 and carries a recorder and an image.
struct DeepChain : ::testing::Test {
    std::vector<std::string> journal;  // outlives the world, whose teardown may still write
    World w;
    Node* root = w.scene.createNode("n");
    Node* deepest = nullptr;
    DeepChain() {
        Node* n = root;
        for (int i = 1; i < kDepth; ++i) {
            n = n->createChild(i + 1 == kDepth ? "deepest" : "n");
            n->setLocalPosition({1, 0, 0});
        }
        deepest = n;
        auto* r = deepest->addComponent<Recorder>();
        r->journal = &journal;
        r->tag = "deep";
        deepest->addComponent<Image>();
    }
};

TEST_F(DeepChain, FrameRunsTheHooksOfTheDeepestNode) {
    w.frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"deep:first", "deep:frame", "deep:frame"}));
}

TEST_F(DeepChain, HidingTheRootHidesTheDeepestNode) {
    root->setActive(false);
    EXPECT_FALSE(deepest->activeInHierarchy());
    EXPECT_EQ(w.scene.find("deepest"), nullptr);
    w.frame();
    EXPECT_TRUE(journal.empty());

    root->setActive(true);
    EXPECT_TRUE(deepest->activeInHierarchy());
    EXPECT_EQ(w.scene.find("deepest"), deepest);
    w.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"deep:first", "deep:frame"}));
}

TEST_F(DeepChain, WorldPlacementOfTheDeepestNode) {
    root->setLocalScale({2, 2, 1});
    EXPECT_EQ(deepest->worldPosition().x, 2.0f * (kDepth - 1));
    EXPECT_EQ(deepest->lossyScale().x, 2.0f);
    EXPECT_EQ(deepest->worldRotation().w, 1.0f);

    deepest->setWorldPosition({10, 20, 0});
    EXPECT_EQ(deepest->localPosition().x, 5.0f - (kDepth - 2));
    EXPECT_EQ(deepest->localPosition().y, 10.0f);
    Vec3 back = deepest->worldPosition();
    EXPECT_EQ(back.x, 10.0f);
    EXPECT_EQ(back.y, 20.0f);

    // Moved to the top of the scene, it stays where it was on the screen.
    deepest->setParent(nullptr, true);
    EXPECT_EQ(deepest->parent(), nullptr);
    EXPECT_EQ(deepest->localPosition().x, 10.0f);
    EXPECT_EQ(deepest->localScale().x, 2.0f);
}

TEST_F(DeepChain, FoundByPathAndByName) {
    std::string path;
    for (int i = 2; i < kDepth; ++i) path += "n/";
    EXPECT_EQ(root->find(path + "deepest"), deepest);
    EXPECT_EQ(root->find(path + "nope"), nullptr);
    EXPECT_EQ(w.scene.find("deepest"), deepest);
}

TEST_F(DeepChain, PointerHitsAndEventsReachTheDeepestNodeAndTravelUp) {
    auto* p = root->addComponent<Probe>();
    p->j = &journal;
    const Vec2 at{kDepth - 1, 0};
    EXPECT_EQ(hitTest(w.scene, at), deepest);
    EXPECT_EQ(hitTest(w.scene, {kDepth - 1, 500}), nullptr);

    w.frame();
    journal.clear();
    w.scene.input().pressPointer(at);
    w.frame();
    w.scene.input().releasePointer(at);
    w.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"down", "deep:frame", "up", "click", "deep:frame"}));
}

TEST_F(DeepChain, DestroyingTheRootTakesEffectAtTheEndOfTheFrame) {
    w.frame();
    journal.clear();
    Ref<Node> deep(deepest);
    root->destroy();
    EXPECT_NE(deep.get(), nullptr);
    w.frame();
    EXPECT_EQ(deep.get(), nullptr);
    EXPECT_TRUE(w.scene.roots().empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"deep:frame", "deep:destroy"}));
}

TEST(DeepTree, ChainBuiltBySetParentIsWalkedAndTornDown) {
    std::vector<std::string> journal;
    World w;
    Node* top = w.scene.createNode("top");
    Node* n = top;
    for (int i = 1; i < kDepth; ++i) {
        Node* next = w.scene.createNode("n");
        next->setParent(n);
        n = next;
    }
    auto* r = n->addComponent<Recorder>();
    r->journal = &journal;
    r->tag = "deep";
    int depth = 0;
    for (Node* up = n; up; up = up->parent()) ++depth;
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(w.scene.roots().size(), 1u);
    w.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"deep:first", "deep:frame"}));
    // The end of the application tears the whole chain down at once.
    w.loop.shutdown();
    EXPECT_EQ(journal, (std::vector<std::string>{"deep:first", "deep:frame", "deep:quit", "deep:destroy"}));
}

}  // namespace
}  // namespace hm
