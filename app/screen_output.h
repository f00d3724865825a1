// The executable's screen besides the terminal view: a window that shows every frame and takes
// the mouse and the Escape key into the input system, and screenshots drawn off screen (no
// display needed): one of the last frame, and one every N frames into a folder for a strip of
// the start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/text_painter.h"

namespace hm {

class AppWindow;
class FrameLoop;
class OffscreenShot;
class Scene;

struct ScreenOptions {
    bool window = false;
    std::string screenshot;       // a PNG of the last frame
    std::uint64_t every = 0;      // with everyDir: a PNG every that many frames
    std::string everyDir;
    std::string font = defaultUiFont();
    int shotWidth = 0;            // screenshots' width in pixels; 0: the canvas's reference size
};

class ScreenOutput {
public:
    explicit ScreenOutput(ScreenOptions options);
    ~ScreenOutput();

    // Opens the window, when one is asked for, and hooks into the frame loop. Without a display
    // it says so in one line and the terminal view carries on alone.
    void attach(FrameLoop& loop);
    bool hasWindow() const { return window_ != nullptr; }

    // Writes a screenshot of the scene as it stands. False, with an error line, when it cannot.
    bool shoot(const Scene& scene, const std::string& path);
    // Writes the screenshot of the last frame, when one is asked for; then closes the window.
    // False when a screenshot of this run could not be written.
    bool finish(const Scene& scene);

private:
    void frameEnd(FrameLoop& loop);

    ScreenOptions o_;
    std::unique_ptr<AppWindow> window_;
    std::unique_ptr<OffscreenShot> shot_;
    bool failed_ = false;
};

}  // namespace hm
