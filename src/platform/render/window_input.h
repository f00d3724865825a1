// Turns a window's events into the input system's: the left mouse button is the pointer (press,
// moves, release; a move without the button is hover, leaving the window ends it), the wheel
// turns by notches as SDL's direction flag says (a flipped wheel is turned back), typed text
// with Backspace and Enter goes to the selected input field, the Escape key is the device's
// back key, and closing the window is a request to quit. Window positions become screen points
// through the view mapping of the frame on show.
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
    bool seen_ = false;  // the mouse moved in the window since it last came in
    bool backHeld_ = false;
};

}  // namespace hm
