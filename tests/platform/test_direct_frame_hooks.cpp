// Direct per-frame hooks: components that offer one are run from the frame loop's list in scene
// order among the others, and a tree that changes during the frame, a component the hook cannot
// run, a hook that throws and the application's end are handled as for every other component.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/system/log.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

// Says in the journal whether it ran directly or through onFrame; `during` runs once, in its
// next frame.
struct Direct : Component {
    std::vector<std::string>* journal = nullptr;
    std::string tag;
    bool refuse = false;  // its direct hook cannot run it
    std::function<void()> during;

    void hook(const char* how) {
        journal->push_back(tag + ":" + how);
        if (auto f = std::move(during)) {  // once; it may end this component
            during = nullptr;
            f();
        }
    }
    void onFrame() override { hook("frame"); }
    DirectFrameHook directFrameHook() const override { return {&runAll, {reinterpret_cast<std::uintptr_t>(this)}}; }
    static void runAll(DirectFrameRun& run) {
        for (; run.done < run.count && run.goOn(); ++run.done) {
            auto* d = const_cast<Direct*>(reinterpret_cast<const Direct*>(run.entries[run.done].hook.words[0]));
            if (d->refuse) return;
            d->hook("direct");
        }
    }
};

struct Plain : Component {
    std::vector<std::string>* journal = nullptr;
    std::string tag;
    void onFrame() override { journal->push_back(tag + ":frame"); }
};

struct Line {
    World w;
    std::vector<std::string> journal;
    std::vector<Direct*> direct;
    Plain* plain = nullptr;
    // a, b direct, p plain, c, d direct: each on a node of its own
    Line() {
        for (const char* tag : {"a", "b", "p", "c", "d"}) {
            Node* n = w.scene.createNode(tag);
            if (std::string(tag) == "p") {
                plain = n->addComponent<Plain>();
                plain->journal = &journal;
                plain->tag = tag;
                continue;
            }
            auto* d = n->addComponent<Direct>();
            d->journal = &journal;
            d->tag = tag;
            direct.push_back(d);
        }
        w.frame();  // first runs
        journal.clear();
    }
    std::vector<std::string> frame() {
        journal.clear();
        w.frame();
        return journal;
    }
};

using Journal = std::vector<std::string>;

TEST(DirectFrameHooks, RunInSceneOrderAmongTheOthers) {
    Line l;
    EXPECT_EQ(l.frame(), (Journal{"a:direct", "b:direct", "p:frame", "c:direct", "d:direct"}));
    l.direct[2]->refuse = true;  // c: its own onFrame runs it, the rest go on directly
    EXPECT_EQ(l.frame(), (Journal{"a:direct", "b:direct", "p:frame", "c:frame", "d:direct"}));
}

TEST(DirectFrameHooks, ChangesDuringTheFrameAreSeenByTheComponentsAfter) {
    struct Case {
        const char* what;
        std::function<void(Line&)> during;  // run by b's hook
        Journal expected;
    } cases[] = {
        {"a later node hidden", [](Line& l) { l.direct[3]->node()->setActive(false); },
         {"a:direct", "b:direct", "p:frame", "c:frame"}},
        {"a later component destroyed: it runs until the frame ends", [](Line& l) { l.direct[2]->destroy(); },
         {"a:direct", "b:direct", "p:frame", "c:direct", "d:direct"}},
        {"a component added: it first runs next frame",
         [](Line& l) {
             auto* late = l.w.scene.createNode("late")->addComponent<Plain>();
             late->journal = &l.journal;
             late->tag = "late";
         },
         {"a:direct", "b:direct", "p:frame", "c:frame", "d:frame"}},
        {"the application ended", [](Line& l) { l.w.loop.shutdown(); }, {"a:direct", "b:direct"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Line l;
        l.direct[1]->during = [&] { c.during(l); };
        EXPECT_EQ(l.frame(), c.expected);
        if (!l.w.scene.roots().empty()) {  // not ended
            Journal next = l.frame();  // the list is made again: direct once more
            EXPECT_EQ(next.front(), "a:direct");
        }
    }
}

TEST(DirectFrameHooks, AThrowingHookIsLoggedAndTheNextRuns) {
    ScopedLogCapture log;
    Line l;
    l.direct[1]->during = [] { throw std::runtime_error("boom"); };
    EXPECT_EQ(l.frame(), (Journal{"a:direct", "b:direct", "p:frame", "c:direct", "d:direct"}));
    ASSERT_EQ(log->texts(LogLevel::Error).size(), 1u);
    EXPECT_NE(log->texts(LogLevel::Error)[0].find("failed: boom"), std::string::npos);
}

}  // namespace
}  // namespace hm
