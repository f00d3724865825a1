#include "platform/frame/frame_loop.h"

#include <chrono>
#include <exception>
#include <thread>

#include "platform/system/log.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/layout_pass.h"

namespace hm {

namespace {

// Inside a handler: says which hook of which component threw what.
void logHookFailure(const Component& c, const char* hook) {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string(hook) + " of " + typeNameOf(c) + " failed: " + e.what());
    } catch (...) {
        Log::error(std::string(hook) + " of " + typeNameOf(c) + " failed");
    }
}

// Inlined into the frame passes: the handler costs nothing until a hook throws, the call would
// cost every component of every frame.
template <class F>
[[gnu::always_inline]] inline void guarded(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (...) {
        logHookFailure(c, hook);
    }
}

bool runnable(const Component& c) { return c.alive() && c.node() && c.node()->activeInHierarchy(); }

// Collected as active this frame and nothing has been hidden since: only aliveness can change.
bool stillRunnable(const Component& c, bool activityUnchanged) {
    return activityUnchanged ? c.alive() && c.node() : runnable(c);
}

}  // namespace

namespace {
void runServices(const std::vector<std::function<void()>>& services) {
    for (auto& s : services) {
        try {
            s();
        } catch (const std::exception& e) {
            Log::error(std::string("frame service failed: ") + e.what());
        } catch (...) {
            Log::error("frame service failed");
        }
    }
}
}  // namespace

FrameLoop::FrameLoop(Scene& scene) : scene_(scene) {
    scene.setPointerEvents(&pointerEvents_);
    addFrameStartService([] { TransferManager::shared().pump(); });
}

void FrameLoop::tick(double seconds) {
    if (shutDown_) return;
    scene_.clock().advance(seconds);
    runServices(services_);
    scene_.messages().deliver(scene_);
    pointerEvents_.process(scene_, scene_.input().beginFrame());
    runHooks();
    scene_.tasks().resumeDue();
    scene_.repetitions().runDue();
    scene_.tasks().resumeEndOfFrame();
    scene_.processDestruction();
    layoutScene(scene_);
    runServices(endServices_);
}

void FrameLoop::runHooks() {
    if (snapshotEpoch_ != scene_.changeEpoch()) {
        collected_.clear();
        scene_.collectActiveComponents(collected_);
        snapshotEpoch_ = scene_.changeEpoch();
        snapshot_.clear();
        snapshot_.reserve(collected_.size());
        firstRunsLeft_ = 0;
        for (Component* c : collected_) {
            snapshot_.push_back({c, c->directFrameHook()});
            firstRunsLeft_ += !c->firstRunDone_;
        }
        sameKindRun_.resize(snapshot_.size());
        for (std::size_t i = snapshot_.size(); i-- > 0;)
            sameKindRun_[i] = i + 1 < snapshot_.size() && snapshot_[i + 1].hook.run == snapshot_[i].hook.run
                                  ? sameKindRun_[i + 1] + 1
                                  : 1;
    }
    const std::uint64_t epoch = snapshotEpoch_;
    // Once every collected component has had its first run, the frames of a still tree skip the
    // pass over them (which would touch every component twice a frame).
    for (std::size_t i = 0; i < snapshot_.size() && firstRunsLeft_ > 0; ++i) {
        Component* c = snapshot_[i].component;
        if (shutDown_) break;  // a hook ended the application
        if (c->firstRunDone_ || !c->created_ || !stillRunnable(*c, scene_.changeEpoch() == epoch)) continue;
        c->firstRunDone_ = true;
        --firstRunsLeft_;
        guarded(*c, "first run", [&] { c->onFirstRun(); });
    }
    // While the tree stays as collected and every component has had its first run, each one is
    // runnable and nothing of it needs a look: its hook is called straight from the list, and a
    // component that offers a direct hook is not reached at all (its memory is not fetched).
    std::size_t i = 0;
    if (firstRunsLeft_ == 0)
        while (i < snapshot_.size() && !shutDown_ && scene_.changeEpoch() == epoch) {
            Component* c = snapshot_[i].component;
            const DirectFrameHook::Run direct = snapshot_[i].hook.run;
            if (!direct) {
                guarded(*c, "frame", [&] { c->onFrame(); });
                ++i;
                continue;
            }
            DirectFrameRun run{&snapshot_[i], sameKindRun_[i], 0, &shutDown_, &scene_.changeEpoch(), epoch};
            try {
                direct(run);
            } catch (...) {
                i += run.done;
                if (i < snapshot_.size()) logHookFailure(*snapshot_[i].component, "frame");
                ++i;
                continue;
            }
            i += run.done;
            // Stopped at one it could not run: that component's own hook runs it.
            if (run.done < run.count && run.goOn()) {
                c = snapshot_[i].component;
                guarded(*c, "frame", [&] { c->onFrame(); });
                ++i;
            }
        }
    // Otherwise (and for the rest of a frame in which the tree changed) each is checked. The
    // components lie apart in memory: a few ahead are fetched while one runs, the header that
    // this loop reads and the fields just after it that a derived component's hook reads.
    constexpr std::size_t ahead = 6;
    for (; i < snapshot_.size(); ++i) {
        if (i + ahead < snapshot_.size()) {
            const char* next = reinterpret_cast<const char*>(snapshot_[i + ahead].component);
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
            __builtin_prefetch(next + 128);
        }
        Component* c = snapshot_[i].component;
        if (shutDown_) break;
        if (!c->firstRunDone_ || !stillRunnable(*c, scene_.changeEpoch() == epoch)) continue;
        guarded(*c, "frame", [&] { c->onFrame(); });
    }
}

std::uint64_t FrameLoop::runRealTime(double fps, std::uint64_t maxFrames) {
    using clock = std::chrono::steady_clock;
    const auto frameLength = std::chrono::duration<double>(fps > 0 ? 1.0 / fps : 0.0);
    auto last = clock::now();
    std::uint64_t frames = 0;
    while (!quitRequested_ && (maxFrames == 0 || frames < maxFrames)) {
        auto now = clock::now();
        tick(std::chrono::duration<double>(now - last).count());
        last = now;
        ++frames;
        // The time left in the frame goes to the transfers rather than to sleep.
        TransferManager::shared().waitAndPump(now + std::chrono::duration_cast<clock::duration>(frameLength));
    }
    return frames;
}

void FrameLoop::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    std::vector<std::shared_ptr<Component>> all;
    scene_.collectAllComponents(all);
    for (auto& c : all)
        if (c->alive() && c->created_) guarded(*c, "quit", [&] { c->onQuit(); });
    scene_.destroyAll();
}

}  // namespace hm
