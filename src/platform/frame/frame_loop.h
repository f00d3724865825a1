// The frame loop: one call of tick() runs one frame of the scene. Inside a frame, in order:
//   1. the frame clock advances (one time value for the whole frame)
//   2. frame-start services (such as pumping the HTTP transfers)
//   3. messages posted to scene nodes by name since the last frame (from any thread)
//   4. queued input: the back key's state is set and pointer events are delivered
//   5. first-run hooks of components that have not run yet and whose node is active
//   6. per-frame hooks of every component whose node is active (scene order)
//   7. task resumptions: waits for seconds, one frame, a condition or another task that are over
//   8. timed repetitions that are due
//   9. end-of-frame resumptions
//  10. deferred destruction of the nodes and components asked for during the frame
//  11. the layout pass: layout groups and content-size fitters place and size their nodes
//  12. frame-end services (such as a view that shows the frame's outcome, or draws it)
// Components added during phases 5 and 6 first run in the next frame. A hook that throws is
// logged and the frame goes on. Tests drive tick() with a virtual clock and fixed steps; the
// executable drives runRealTime().
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/input/event_system.h"
#include "platform/scene/scene.h"

namespace hm {

class FrameLoop {
public:
    // The process's HTTP transfers are pumped as the first frame-start service.
    explicit FrameLoop(Scene& scene);
    ~FrameLoop() {
        if (scene_.pointerEvents() == &pointerEvents_) scene_.setPointerEvents(nullptr);
    }
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void tick(double seconds);
    // Runs frames in real time, at most fps per second, until quit is asked for or maxFrames
    // frames have run (0: no limit). Returns the number of frames run.
    std::uint64_t runRealTime(double fps, std::uint64_t maxFrames = 0);

    // Ends the application: every component gets its quit hook, then the scene is destroyed.
    void shutdown();
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Services run at the start of every frame, in the order they were added.
    void addFrameStartService(std::function<void()> service) { services_.push_back(std::move(service)); }
    void addFrameEndService(std::function<void()> service) { endServices_.push_back(std::move(service)); }

    Scene& scene() { return scene_; }
    PointerEventSystem& pointerEvents() { return pointerEvents_; }

private:
    void runHooks();

    Scene& scene_;
    PointerEventSystem pointerEvents_;
    std::vector<std::function<void()>> services_;
    std::vector<std::function<void()>> endServices_;
    std::vector<Component*> collected_;        // reused when the active components are collected again
    std::vector<DirectFrameEntry> snapshot_;   // the active components, kept until the tree changes
    std::vector<std::uint32_t> sameKindRun_;   // from each entry, how many in a row share its direct hook
    std::uint64_t snapshotEpoch_ = ~std::uint64_t{0};
    std::size_t firstRunsLeft_ = 0;  // collected components whose first run has not come
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

}  // namespace hm
