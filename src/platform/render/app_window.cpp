/*
 * Opens an SDL window with a renderer, feeds its events to the scene's input and shows the drawn
 * scene in it. Opening takes one resource after another; a step that fails gives back those
 * already taken, then returns null with a reason. Once built, the object owns the window, the
 * renderer and one start of SDL's video subsystem, and its destructor releases them.
 */
#include "platform/render/app_window.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/render/sdl_libraries.h"
#include "platform/scene/scene.h"

namespace hm {

std::unique_ptr<AppWindow> AppWindow::open(const std::string& title, Vec2 size, Scene& scene,
                                           const std::string& fontFile, std::string& whyNot) {
    try {
        startRenderLibraries();
    } catch (const RenderError& e) {
        whyNot = e.what();
        return nullptr;
    }
    // SDL falls back on drivers that show nothing to anybody; those count only when asked for by
    // name (SDL_VIDEODRIVER), as tests do.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((!asked || !*asked) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        whyNot = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    // SDL counts these starts, so each failing exit below, or else the destructor, must undo this
    // one exactly once.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        whyNot = "no display to open a window on (" + sdlError() + ")";
        return nullptr;
    }
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((!asked || !*asked) && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        whyNot = "no display to open a window on";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     static_cast<int>(size.x), static_cast<int>(size.y),
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        // The error text is read before the clean-up, whose own SDL calls could replace it.
        whyNot = "cannot open a window (" + sdlError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The frame loop keeps its own pace, so the renderer does not wait for the display.
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        whyNot = "cannot draw in a window (" + sdlError() + ")";
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::unique_ptr<AppWindow>(new AppWindow(w, r, scene, fontFile));
}

AppWindow::AppWindow(SDL_Window* window, SDL_Renderer* renderer, Scene& scene, const std::string& fontFile)
    : window_(window), renderer_(renderer), scene_(scene), input_(scene.input()) {
    target_ = DrawTarget::onRenderer(renderer_);
    ui_ = std::make_unique<UiRenderer>(*target_, fontFile);
}

AppWindow::~AppWindow() {
    // The UI renderer draws through the target and the target through the SDL renderer, so each
    // goes before what it uses. Left to member destruction, both would outlive the renderer
    // destroyed here.
    ui_.reset();
    target_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

float AppWindow::pointScale() const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    // Output pixels per window unit: a window 800 units wide with 1600 pixels of output gives 2. A
    // width of zero gives 1.
    return ww > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
}

bool AppWindow::pumpEvents() {
    bool open = true;
    float scale = pointScale();
    // As the window stands now: it may have been resized since the last frame was drawn.
    ViewMapping mapping(canvasReferenceSize(scene_), target_->size());
    SDL_Event e;
    // A close does not stop the loop: events queued behind it are still handled.
    while (SDL_PollEvent(&e))
        if (!input_.handle(e, mapping, scale)) open = false;
    return open;
}

void AppWindow::present() {
    ui_->draw(scene_);
    SDL_RenderPresent(renderer_);
}

}  // namespace hm
