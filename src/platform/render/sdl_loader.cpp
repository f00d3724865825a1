/*
 * Opens the three SDL libraries on the first symbol lookup and finds functions in them by name.
 * The outcome is kept for the process: after a failed load, each later lookup throws the same
 * reason.
 */
#include "platform/render/sdl_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/render/sdl_libraries.h"

namespace hm {

namespace {

struct Library {
    const char* prefix;  // the functions it holds
    const char* file;
    void* handle = nullptr;
};
Library libraries[] = {{"SDL_", "libSDL2-2.0.so.0"}, {"TTF_", "libSDL2_ttf-2.0.so.0"}, {"IMG_", "libSDL2_image-2.0.so.0"}};
std::once_flag loadOnce;
std::string loadFailure;
std::atomic<bool> loaded{false};

void load() {
    for (auto& lib : libraries) {
        // RTLD_NOW makes unresolved symbols fail here, not in the middle of drawing; RTLD_LOCAL
        // keeps the library's names out of the global scope, where the forwarders have the same
        // ones.
        lib.handle = dlopen(lib.file, RTLD_NOW | RTLD_LOCAL);
        if (!lib.handle) {
            const char* why = dlerror();
            loadFailure = std::string("cannot load ") + lib.file + ": " + (why ? why : "unknown reason");
            // Returning normally marks loadOnce as done, so the load is not retried.
            return;
        }
    }
    // Set only after all three are open, so sdlLoaded is false after a partial load.
    loaded = true;
}

}  // namespace

void* sdlSymbol(const char* name) {
    std::call_once(loadOnce, load);
    if (!loaded) throw RenderError(loadFailure);
    for (auto& lib : libraries)
        if (std::strncmp(name, lib.prefix, std::strlen(lib.prefix)) == 0)
            if (void* f = dlsym(lib.handle, name)) return f;
    throw RenderError(std::string("the SDL libraries have no function ") + name);
}

bool sdlLoaded() { return loaded; }

}  // namespace hm
