/*
 * Starts SDL_ttf and SDL_image on first use and supplies SDL's error text for messages.
 */
#include "platform/render/sdl_libraries.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <mutex>

#include "platform/render/sdl_loader.h"

namespace hm {

std::string sdlError() {
    // SDL_GetError is itself a forwarder: without this check, asking for an error text could load
    // the libraries or throw.
    if (!sdlLoaded()) return "the SDL libraries are not loaded";
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

void startRenderLibraries() {
    static std::once_flag once;
    // Kept for the process, so later calls throw the same reason without trying again.
    static std::string failure;
    std::call_once(once, [] {
        if (TTF_Init() != 0) {
            failure = "cannot start SDL_ttf: " + sdlError();
            return;
        }
        if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) failure = "cannot start SDL_image: " + sdlError();
    });
    if (!failure.empty()) throw RenderError(failure);
}

}  // namespace hm
