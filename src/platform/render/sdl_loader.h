// The SDL libraries are loaded when the renderer is first used, not when the client starts: a start
// without a window or a screenshot never pays for them (they bring some sixty libraries with them).
// The renderer calls SDL as usual; each SDL function it uses is defined here and forwards to the
// library's own, found on its first call.
#pragma once

namespace hm {

// The address of one SDL, SDL_ttf or SDL_image function, loading the libraries on the first call.
// Throws RenderError naming the library and the loader's reason when they cannot be had.
void* sdlSymbol(const char* name);

// True once the libraries have been loaded.
bool sdlLoaded();

}  // namespace hm
