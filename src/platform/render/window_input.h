// Turns a window's events into the input system's: the left mouse button is the pointer (press,
// moves while it is held, release), typed text with Backspace and Enter goes to the selected
// input field, the Escape key is the device's back key, and closing the window is a request to
// quit. Window positions become screen points through the view mapping of
// the frame on show.
#pragma once

#include "platform/ui/view_mapping.h"

union SDL_Event;

namespace hm {

class Input;

class WindowInput {
public:
    explicit WindowInput(Input& input) : input_(input) {}

    // Feeds one event in. pointScale turns window coordinates into pixels of the drawn frame
    // (above 1 on a high-density display). Returns false when the event asks to quit.
    bool handle(const SDL_Event& event, const ViewMapping& mapping, float pointScale = 1);

    bool pointerHeld() const { return held_; }

private:
    Input& input_;
    bool held_ = false;
    bool backHeld_ = false;
};

}  // namespace hm
