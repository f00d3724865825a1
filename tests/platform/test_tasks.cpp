/*
 * Runs coroutine tasks on components and checks when they start, resume and end. Owner offers the
 * tasks and notes their progress in its journal j. startTask runs a task up to its first wait and
 * returns a handle; after that the frame loop resumes it, so tests alternate between starting,
 * stepping the World and reading the journal. A task can end by finishing, by stopTask, by an
 * exception or with its owner, and tests tell these apart by the handle, the log and a flag set
 * when the coroutine frame is freed.
 */
#include <gtest/gtest.h>

#include "platform/system/log.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

// Marks when a task's frame is destroyed, whichever way the task ended.
struct Sentinel {
    // Points at a bool outside the coroutine, because the task's locals are gone by the time the
    // test looks.
    bool* flag;
    ~Sentinel() { *flag = true; }
};

struct Owner : Component {
    std::vector<std::string> j;

    Task steps(float seconds) {
        j.push_back("start");
        co_await waitSeconds(seconds);
        j.push_back("after wait");
    }
    Task frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await nextFrame();
            j.push_back("frame");
        }
    }
    Task guarded(bool* ended) {
        // Lives in the coroutine frame. The loop below has no exit, so the flag can be set just by
        // destroying the suspended frame from outside.
        Sentinel s{ended};
        for (;;) co_await nextFrame();
    }
    Task endOfFrameOnce() {
        co_await endOfFrame();
        j.push_back("end of frame");
    }
    Task child() {
        j.push_back("child start");
        co_await waitSeconds(0.25f);
        j.push_back("child end");
    }
    Task parent() {
        j.push_back("parent start");
        // The child runs to its own first wait inside startTask, before the parent suspends on the
        // handle.
        co_await startTask(child());
        j.push_back("parent resumed");
    }
    Task quick() {
        j.push_back("quick");
        co_return;
    }
    Task awaitsQuick() {
        co_await startTask(quick());
        j.push_back("went on at once");
    }
    Task failing() {
        co_await nextFrame();
        throw std::runtime_error("task broke");
    }
    TaskHandle self;
    Task stopsItself() {
        co_await waitSeconds(0.2f);
        // The task is running at this moment, so its frame cannot be freed under it; the stop
        // takes hold at the next wait.
        stopTask(self);  // like a cooldown that clears its own handle
        j.push_back("after self-stop");
        co_await nextFrame();
        j.push_back("never");
    }
    Task until(const bool* flag) {
        // The lambda copies the pointer, not the bool, so each check sees the current value. The
        // bool has to live as long as the wait.
        co_await waitUntil([flag] { return *flag; });
        j.push_back("condition met");
    }
};

TEST(Tasks, StartRunsToTheFirstWait) {
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    TaskHandle h = o->startTask(o->steps(0.5f));
    EXPECT_EQ(o->j, std::vector<std::string>{"start"});
    EXPECT_TRUE(h.running());
    TaskHandle q = o->startTask(o->quick());  // no wait at all: done inside the call
    EXPECT_FALSE(q.running());
}

TEST(Tasks, ZeroSecondWaitResumesInALaterFrame) {
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    w.frame();
    // A wait of zero still suspends: the journal holds just "start" until the next frame, so a
    // zero wait in a loop cannot block the program.
    o->startTask(o->steps(0));
    EXPECT_EQ(o->j.size(), 1u);
    w.frame();
    EXPECT_EQ(o->j.back(), "after wait");
}

TEST(Tasks, WaitForSecondsEndsInTheFirstFrameAtOrAfterItsEnd) {
    World w;  // frames of 0.125 s
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    // 0.3 s lies between the frames at 0.25 and 0.375, and a wait does not end early, so the third
    // frame resumes it.
    o->startTask(o->steps(0.3f));
    w.frames(2);  // t = 0.25
    EXPECT_EQ(o->j.size(), 1u);
    w.frame();  // t = 0.375
    EXPECT_EQ(o->j.back(), "after wait");
}

TEST(Tasks, OneFrameAtATime) {
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    o->startTask(o->frames(3));
    EXPECT_TRUE(o->j.empty());
    w.frame();
    EXPECT_EQ(o->j.size(), 1u);
    // Five more frames, but two turns are left in the loop, so the count stops at 3.
    w.frames(5);
    EXPECT_EQ(o->j.size(), 3u);
}

TEST(Tasks, StopByHandleEndsTheTaskAndFreesItsFrame) {
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    bool ended = false;
    TaskHandle h = o->startTask(o->guarded(&ended));
    w.frames(2);
    EXPECT_FALSE(ended);
    o->stopTask(h);
    // The coroutine frame is freed inside stopTask, without waiting for another frame.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(h.running());
    o->stopTask(h);  // stopping again is harmless
}

TEST(Tasks, StopOnlyAffectsTheOwnersTasks) {
    World w;
    auto* a = w.scene.createNode("a")->addComponent<Owner>();
    auto* b = w.scene.createNode("b")->addComponent<Owner>();
    bool ended = false;
    TaskHandle h = a->startTask(a->guarded(&ended));
    // The handle is valid but belongs to a's task, so b's request changes nothing.
    b->stopTask(h);
    EXPECT_TRUE(h.running());
}

TEST(Tasks, TasksEndWithTheirOwner) {
    World w;
    Node* n = w.scene.createNode("n");
    auto* o = n->addComponent<Owner>();
    bool ended = false;
    TaskHandle h = o->startTask(o->guarded(&ended));
    n->destroy();
    EXPECT_FALSE(ended);  // destruction waits for the end of the frame
    w.frame();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(h.running());
    // The scheduler has let go of the task as well, not just marked its handle as ended.
    EXPECT_EQ(w.scene.tasks().runningCount(), 0u);
}

TEST(Tasks, HiddenNodeKeepsItsTasksRunning) {
    World w;
    Node* n = w.scene.createNode("n");
    auto* o = n->addComponent<Owner>();
    o->startTask(o->steps(0.2f));
    // Hiding stops the frame hooks of a node but not its tasks: the 0.2 s wait still ends in the
    // second frame, at 0.25 s.
    n->setActive(false);
    w.frames(2);
    EXPECT_EQ(o->j.back(), "after wait");
}

TEST(Tasks, SelfStopRunsOnToTheNextWaitThenEnds) {
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    // The handle is stored after startTask returns. That is in time because the task waits 0.2 s
    // before it reads self; with no wait first, it would stop an empty handle.
    o->self = o->startTask(o->stopsItself());
    // The wait ends in the second frame; the two after it give the task a chance to write "never"
    // if the stop had failed.
    w.frames(4);
    EXPECT_EQ(o->j, std::vector<std::string>{"after self-stop"});
    EXPECT_FALSE(o->self.running());
}

TEST(Tasks, AwaitingAnotherTask) {
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    o->startTask(o->parent());
    EXPECT_EQ(o->j, (std::vector<std::string>{"parent start", "child start"}));
    w.frames(2);  // t = 0.25: the child ends and the parent resumes in the same frame
    EXPECT_EQ(o->j, (std::vector<std::string>{"parent start", "child start", "child end", "parent resumed"}));

    o->j.clear();
    // The child has no wait, so it is finished before co_await sees its handle, and the whole
    // parent runs inside this call.
    o->startTask(o->awaitsQuick());  // a task that already ended is not waited for
    EXPECT_EQ(o->j, (std::vector<std::string>{"quick", "went on at once"}));
}

TEST(Tasks, AwaitedTaskStoppedReleasesTheWaiter) {
    World w;
    struct P : Component {
        TaskHandle childHandle;
        bool resumed = false;
        Task forever() {
            for (;;) co_await nextFrame();
        }
        Task waiter() {
            childHandle = startTask(forever());
            // The child loops without end, so this wait can be released just by stopping it. A
            // stopped task must wake its waiter, or the waiter would hang for good.
            co_await childHandle;
            resumed = true;
        }
    };
    auto* p = w.scene.createNode("n")->addComponent<P>();
    p->startTask(p->waiter());
    w.frame();
    p->stopTask(p->childHandle);
    w.frame();
    EXPECT_TRUE(p->resumed);
}

TEST(Tasks, WaitUntilChecksOncePerFrame) {
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    bool flag = true;  // already true: still resumes only in a later frame
    o->startTask(o->until(&flag));
    EXPECT_TRUE(o->j.empty());
    w.frame();
    EXPECT_EQ(o->j.size(), 1u);

    o->j.clear();
    flag = false;
    o->startTask(o->until(&flag));
    w.frames(3);
    EXPECT_TRUE(o->j.empty());
    flag = true;
    w.frame();
    EXPECT_EQ(o->j.size(), 1u);
}

TEST(Tasks, FailingTaskIsLoggedAndEndsAlone) {
    ScopedLogCapture log;
    World w;
    auto* o = w.scene.createNode("n")->addComponent<Owner>();
    TaskHandle bad = o->startTask(o->failing());
    TaskHandle good = o->startTask(o->frames(3));
    // The first task throws in the first frame; the other still gets its three turns.
    w.frames(3);
    EXPECT_FALSE(bad.running());
    EXPECT_TRUE(log->contains("task broke"));
    EXPECT_EQ(o->j.size(), 3u);
    EXPECT_FALSE(good.running());
}

TEST(Tasks, StartingOnADestroyedComponentIsRefused) {
    ScopedLogCapture log;
    World w;
    Node* n = w.scene.createNode("n");
    auto* o = n->addComponent<Owner>();
    // Without this reference the object would be freed with its node, and the call on o below
    // would use dead memory.
    std::shared_ptr<Object> keep = o->shared_from_this();  // keep the object itself around
    n->destroy();
    w.frame();
    // The refusal comes as a handle that is not running plus one logged error, not as an
    // exception.
    TaskHandle h = o->startTask(o->frames(1));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(log->texts(LogLevel::Error).size(), 1u);
}

// The documented order of one frame.
TEST(FrameLoop, PhasesRunInOrder) {
    std::vector<std::string> j;  // outlives the world, whose teardown may still write
    World w;
    struct Phases : Component {
        std::vector<std::string>* j = nullptr;
        Task waitsAFrame() {
            co_await nextFrame();
            j->push_back("task");
        }
        Task waitsEndOfFrame() {
            // Brings the task into the task phase of the frame under test, so that its second wait
            // ends later in that same frame.
            co_await nextFrame();
            co_await endOfFrame();
            j->push_back("end of frame");
        }
        void onFrame() override { j->push_back("frame"); }
        void onDestroy() override { j->push_back("destroy"); }
    };
    Node* n = w.scene.createNode("n");
    auto* p = n->addComponent<Phases>();
    p->j = &j;
    p->startTask(p->waitsAFrame());
    p->startTask(p->waitsEndOfFrame());
    p->repeat("rep", 0, 10, [&] { j.push_back("repetition"); });
    // Asked for before the frame starts, yet the hook, the tasks and the repetition still run; the
    // destroy hook closes the frame.
    n->destroy();
    w.frame();
    EXPECT_EQ(j, (std::vector<std::string>{"frame", "task", "repetition", "end of frame", "destroy"}));
}

}  // namespace
}  // namespace hm
