// A desktop window onto the client: shows the scene's UI each frame and takes the mouse and the
// keyboard into the input system. Opening it needs a display; without one it is not made and the
// caller is told why in a line.
#pragma once

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/render/draw_target.h"
#include "platform/render/ui_renderer.h"
#include "platform/render/window_input.h"

struct SDL_Window;

namespace hm {

class Scene;

class AppWindow {
public:
    // Null, with the reason in whyNot, when no window can be opened.
    static std::unique_ptr<AppWindow> open(const std::string& title, Vec2 size, Scene& scene,
                                           const std::string& fontFile, std::string& whyNot);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Takes the waiting events into the scene's input. False once the window has been closed.
    bool pumpEvents();
    // Draws the scene and shows it.
    void present();

private:
    AppWindow(SDL_Window* window, SDL_Renderer* renderer, Scene& scene, const std::string& fontFile);
    float pointScale() const;

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Scene& scene_;
    std::unique_ptr<DrawTarget> target_;
    std::unique_ptr<UiRenderer> ui_;
    WindowInput input_;
};

}  // namespace hm
