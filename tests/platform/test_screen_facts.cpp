// The screen as a module sees it: the simulated phones' screens and safe areas, carried into the
// canvas's units as the renderer fits the canvas onto the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/system/device.h"
#include "platform/ui/screen_facts.h"

namespace hm {
namespace {

TEST(ScreenFacts, SafeAreasInCanvasUnits) {
    struct Case {
        const char* what;
        ScreenFacts screen;
        float scale;
        CanvasRect safe;
    };
    const Vec2 ref{1280, 720};
    const std::vector<Case> cases = {
        {"desktop", simulatedScreen(PlatformKind::WindowsPlayer), 1, {0, 0, 1280, 720}},
        // 2532x1170: the canvas 1.625 times over, 2080 wide with 226 left over on each side; the
        // notch's 141 lies in that margin, the home indicator's 63 pixels are 38.77 units.
        {"iPhone", simulatedScreen(PlatformKind::IPhone), 1.625f, {0, 63 / 1.625f, 1280, 720 - 63 / 1.625f}},
        // 2400x1080: 1.5 times, 1920 wide, 240 on each side: the cut-out's 96 is in the margin.
        {"Android", simulatedScreen(PlatformKind::Android), 1.5f, {0, 0, 1280, 720}},
        // A screen exactly the canvas's shape with a cut-out of 100 pixels on the left: 50 units.
        {"cut-out inside the canvas", {2560, 1440, {100, 0, 2460, 1440}}, 2, {50, 0, 1230, 720}},
        {"safe area past the screen", {1280, 720, {-50, -50, 5000, 5000}}, 1, {0, 0, 1280, 720}},
        // Taken as one pixel, all of it safe.
        {"no screen", {0, 0, {NAN, 0, 0, 0}}, 1.0f / 1280, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        CanvasFacts f = canvasFacts(ref, c.screen);
        EXPECT_EQ(f.referenceSize, ref) << c.what;
        EXPECT_NEAR(f.scaleFactor, c.scale, 1e-5) << c.what;
        EXPECT_NEAR(f.safeArea.x, c.safe.x, 1e-3) << c.what;
        EXPECT_NEAR(f.safeArea.y, c.safe.y, 1e-3) << c.what;
        EXPECT_NEAR(f.safeArea.width, c.safe.width, 1e-3) << c.what;
        EXPECT_NEAR(f.safeArea.height, c.safe.height, 1e-3) << c.what;
    }
    EXPECT_EQ(simulatedScreen(PlatformKind::IPhone).safeArea, (PixelRect{141, 63, 2250, 1107}));
    resetDevice();
    EXPECT_EQ(device().screen, ScreenFacts{});
}

}  // namespace
}  // namespace hm
