#include "platform/frame/frame_loop.h"

#include <chrono>
#include <exception>
#include <thread>

#include "platform/system/log.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/layout_pass.h"

namespace hm {

namespace {

template <class F>
void guarded(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::error(std::string(hook) + " of " + typeNameOf(c) + " failed: " + e.what());
    } catch (...) {
        Log::error(std::string(hook) + " of " + typeNameOf(c) + " failed");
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
        snapshot_.clear();
        scene_.collectActiveComponents(snapshot_);
        snapshotEpoch_ = scene_.changeEpoch();
    }
    const std::uint64_t epoch = snapshotEpoch_;
    for (Component* c : snapshot_) {
        if (shutDown_) break;  // a hook ended the application
        if (c->firstRunDone_ || !c->created_ || !stillRunnable(*c, scene_.changeEpoch() == epoch)) continue;
        c->firstRunDone_ = true;
        guarded(*c, "first run", [&] { c->onFirstRun(); });
    }
    for (Component* c : snapshot_) {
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
