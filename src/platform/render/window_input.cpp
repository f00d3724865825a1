#include "platform/render/window_input.h"

#include <SDL.h>

#include "platform/input/input.h"

namespace hm {

bool WindowInput::handle(const SDL_Event& e, const ViewMapping& mapping, float pointScale) {
    auto at = [&](int x, int y) {
        return mapping.toScreen({static_cast<float>(x) * pointScale, static_cast<float>(y) * pointScale});
    };
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            // The mouse left the window: nothing is under the pointer. While pressed the window
            // keeps the mouse, and the moves go on.
            if (e.window.event == SDL_WINDOWEVENT_LEAVE && !held_) {
                input_.leavePointer();
                seen_ = false;
            }
            // Focus lost while pressed: the release will not come, so end the press where it is.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && held_) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                input_.releasePointer(at(x, y));
                held_ = false;
            }
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !held_) {
                held_ = true;
                seen_ = true;
                input_.pressPointer(at(e.button.x, e.button.y));
            }
            return true;
        case SDL_MOUSEMOTION:
            // Pressed or not: a move alone is hover.
            input_.movePointer(at(e.motion.x, e.motion.y));
            seen_ = true;
            return true;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;  // a touch screen's own scrolling
            // A wheel turned before the mouse moved in the window: the pointer is where SDL has it.
            if (!seen_) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                input_.movePointer(at(x, y));
                seen_ = true;
            }
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input_.scrollWheel({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && held_) {
                held_ = false;
                input_.releasePointer(at(e.button.x, e.button.y));
            }
            return true;
        case SDL_TEXTINPUT:
            input_.typeText(e.text.text);
            return true;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE) input_.pressBackspace();  // repeats delete on
            if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && !e.key.repeat)
                input_.pressSubmit();
            if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && !e.key.repeat && !backHeld_) {
                backHeld_ = true;
                input_.pressBackKey();
            }
            return true;
        case SDL_KEYUP:
            if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && backHeld_) {
                backHeld_ = false;
                input_.releaseBackKey();
            }
            return true;
        default:
            return true;
    }
}

}  // namespace hm
