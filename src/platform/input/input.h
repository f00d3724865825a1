// The input API: what a window (or a test) feeds in, pointer presses, moves (pressed or not: a
// move alone is hover) and releases, the pointer leaving the view, scroll-wheel notches, typed
// text with the backspace and submit keys (for the selected input field), and the device's back
// key. Input is queued and takes effect at the start of the next frame, where the
// pointer events are delivered and the back key's state for that frame is set.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace hm {

class Camera;

class Input {
public:
    enum class RawKind {
        PointerPress, PointerMove, PointerRelease, PointerLeave, Wheel, BackPress, BackRelease, Text, Backspace, Submit
    };
    struct Raw {
        RawKind kind;
        Vec2 position;
        std::string text{};
        Vec2 notches{};  // of a wheel turn
    };

    void pressPointer(Vec2 screen) { queue_.push_back({RawKind::PointerPress, screen}); }
    void movePointer(Vec2 screen) { queue_.push_back({RawKind::PointerMove, screen}); }
    void releasePointer(Vec2 screen) { queue_.push_back({RawKind::PointerRelease, screen}); }
    // The pointer left the view (the mouse left the window): nothing is under it any more.
    void leavePointer() { queue_.push_back({RawKind::PointerLeave, {}}); }
    // Wheel notches where the pointer last was (x to the right, y away from the user); dropped
    // while the pointer's place is not known.
    void scrollWheel(Vec2 notches) { queue_.push_back({RawKind::Wheel, {}, {}, notches}); }
    void typeText(std::string utf8) { queue_.push_back({RawKind::Text, {}, std::move(utf8)}); }
    void pressBackspace() { queue_.push_back({RawKind::Backspace, {}}); }
    void pressSubmit() { queue_.push_back({RawKind::Submit, {}}); }
    void pressBackKey() { queue_.push_back({RawKind::BackPress, {}}); }
    void releaseBackKey() { queue_.push_back({RawKind::BackRelease, {}}); }

    // The back key in the current frame.
    bool backKeyDown() const { return backDown_; }  // went down in this frame
    bool backKeyUp() const { return backUp_; }      // went up in this frame
    bool backKeyHeld() const { return backHeld_; }

    // The camera that pointer events report as theirs (none: UI drawn straight onto the screen).
    void setCamera(const Camera* camera) { camera_ = camera; }
    const Camera* camera() const { return camera_; }

    // Distance in pixels the pointer must move while pressed before a drag begins.
    float dragThreshold = 10.0f;

    // Frame loop: takes the queued input and sets the back key's state for the new frame.
    std::vector<Raw> beginFrame();

private:
    std::vector<Raw> queue_;
    bool backDown_ = false, backUp_ = false, backHeld_ = false;
    const Camera* camera_ = nullptr;
};

}  // namespace hm
