// A scene with its frame loop on a virtual clock, for tests: frames advance by fixed steps and
// nothing ever sleeps.
#pragma once

#include <string>
#include <vector>

#include "platform/frame/frame_loop.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"

namespace hm::test {

struct World {
    Scene scene;
    FrameLoop loop{scene};
    double step = 0.125;  // exact in binary, so frame times add up without rounding

    void frame() { loop.tick(step); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs frames until the clock has advanced by at least `seconds`.
    void runFor(double seconds) {
        double end = scene.clock().time() + seconds;
        while (scene.clock().time() < end) frame();
    }
    double now() const { return scene.clock().time(); }
};

// A node with an image (so it catches pointer hits), 100x100 and centred on (x, y).
inline Node* panel(World& w, const char* name, float x, float y, Node* parent = nullptr) {
    Node* n = w.scene.createNode(name, parent);
    n->setLocalPosition({x, y, 0});
    n->setSize({100, 100});
    n->addComponent<Image>();
    return n;
}

// A component that records its hooks into a shared journal.
class Recorder : public Component {
public:
    std::vector<std::string>* journal = nullptr;
    std::string tag;

    void note(const std::string& what) {
        if (journal) journal->push_back(tag + ":" + what);
    }

protected:
    void onCreate() override { note("create"); }
    void onFirstRun() override { note("first"); }
    void onFrame() override { note("frame"); }
    void onDestroy() override { note("destroy"); }
    void onQuit() override { note("quit"); }
};

}  // namespace hm::test
