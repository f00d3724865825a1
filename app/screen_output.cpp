/*
 * Drives the optional window and the PNG screenshots from services that attach() adds to the frame
 * loop. Those services capture this object and the loop, so both must outlive the last frame run.
 * A failed folder or shot sets failed_, which nothing clears, and finish() reports it.
 */
#include "app/screen_output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/frame/frame_loop.h"
#include "platform/render/app_window.h"
#include "platform/render/offscreen_shot.h"
#include "platform/render/sdl_libraries.h"
#include "platform/ui/view_mapping.h"
#include "platform/system/log.h"

namespace hm {

ScreenOutput::ScreenOutput(ScreenOptions options) : o_(std::move(options)) {}
// Defined here because the header only forward-declares the types its unique_ptr members delete.
ScreenOutput::~ScreenOutput() = default;

void ScreenOutput::attach(FrameLoop& loop) {
    if (o_.window) {
        std::string whyNot;
        window_ = AppWindow::open("Hollowmere", canvasReferenceSize(loop.scene()), loop.scene(), o_.font, whyNot);
        if (!window_) Log::warning("hollowmere: no window: " + whyNot + "; showing the terminal view only");
    }
    if (o_.every > 0 && !o_.everyDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o_.everyDir, ec);
        if (ec) {
            Log::error("hollowmere: cannot make the screenshot folder " + o_.everyDir + ": " + ec.message());
            // Zero turns the periodic shots off, while failed_ still makes finish() return false.
            o_.every = 0;
            failed_ = true;
        }
    }
    if (window_)
        loop.addFrameStartService([this, &loop] {
            // Tested again because finish() resets window_ while this service stays registered.
            if (window_ && !window_->pumpEvents()) loop.requestQuit();
        });
    if (window_ || o_.every > 0) loop.addFrameEndService([this, &loop] { frameEnd(loop); });
}

void ScreenOutput::frameEnd(FrameLoop& loop) {
    if (window_) window_->present();
    std::uint64_t frame = loop.scene().clock().frame();
    // With every = 30, frame 60 gives frame-000060.png; testing for zero first avoids a modulo by
    // zero.
    if (o_.every > 0 && frame % o_.every == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
        if (!shoot(loop.scene(), (std::filesystem::path(o_.everyDir) / name).string())) o_.every = 0;  // once is enough
    }
}

bool ScreenOutput::shoot(const Scene& scene, const std::string& path) {
    try {
        // Built at the first shot and reused; inside the try, so a RenderError while building
        // counts as a failed shot.
        if (!shot_) shot_ = std::make_unique<OffscreenShot>(o_.font, o_.shotWidth);
        shot_->write(scene, path);
        return true;
    } catch (const RenderError& e) {
        Log::error(std::string("hollowmere: screenshot: ") + e.what());
        failed_ = true;
        return false;
    }
}

bool ScreenOutput::finish(const Scene& scene) {
    if (!o_.screenshot.empty() && shoot(scene, o_.screenshot)) Log::info("hollowmere: screenshot " + o_.screenshot);
    window_.reset();
    return !failed_;
}

}  // namespace hm
