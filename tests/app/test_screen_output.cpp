// The executable's screenshots: one every N frames into a folder, and one of the last frame,
// written as PNG files that read back at the canvas's size; without a display, a window that was
// asked for is not made and the run goes on.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "app/screen_output.h"
#include "platform/ui/image.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace hm {
namespace {

TEST(ScreenOutput, ShotsEveryNFramesAndOfTheLastFrame) {
    test::TempDir d;
    test::World w;
    Node* canvas = w.scene.createNode("Canvas");
    canvas->setLocalPosition({320, 180, 0});
    canvas->setSize({640, 360});
    w.scene.createNode("Panel", canvas)->addComponent<Image>();
    ScreenOptions o;
    o.every = 2;
    o.everyDir = d / "strip";
    o.screenshot = d / "last.png";
    o.window = true;
    const char* display = std::getenv("DISPLAY");
    std::string kept = display ? display : "";
    ::unsetenv("DISPLAY");  // no display: the window is not made, the shots still are
    ScreenOutput out(o);
    out.attach(w.loop);
    if (!kept.empty()) ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_FALSE(out.hasWindow());
    w.frames(5);
    EXPECT_TRUE(out.finish(w.scene));

    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::exists(d / "strip/frame-000002.png"));
    EXPECT_TRUE(fs::exists(d / "strip/frame-000004.png"));
    EXPECT_FALSE(fs::exists(d / "strip/frame-000003.png"));
    SDL_Surface* last = IMG_Load((d / "last.png").c_str());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->w, 640);
    EXPECT_EQ(last->h, 360);
    SDL_FreeSurface(last);

    ScreenOptions bad;
    bad.screenshot = d / "no/such/folder/x.png";
    ScreenOutput failing(bad);
    EXPECT_FALSE(failing.finish(w.scene));  // reported, and the run's result says so
}

}  // namespace
}  // namespace hm
