// The SDL libraries the renderer stands on (SDL itself, SDL_ttf for text, SDL_image for PNG),
// started once for the process, and the error the renderer throws when they refuse.
#pragma once

#include <stdexcept>
#include <string>

namespace hm {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts the text and picture libraries once; later calls return at once. Needs no display.
// Throws RenderError naming SDL's reason when they cannot start.
void startRenderLibraries();

// SDL's text of its last error, for messages.
std::string sdlError();

}  // namespace hm
