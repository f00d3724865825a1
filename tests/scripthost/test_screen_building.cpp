// A module lays a screen out through the host API: styled texts, layout groups and a fitter,
// tweens on the frame clock, and the screen's facts of a notched phone.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/node.h"
#include "platform/system/device.h"
#include "platform/ui/text.h"
#include "support/desktop.h"
#include "ui/tween/easing.h"
#include "ui/tween/tween.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

TEST(ScreenBuilding, StyledTextsLayoutTweensAndScreenFacts) {
    Desktop d(testModule("Screens"), PlatformKind::WindowsPlayer, simulatedScreen(PlatformKind::IPhone));
    ASSERT_TRUE(d.run([&] { return d.logged("screens ready"); })) << d.client->log->lines().back().text;
    // 63 pixels of home indicator at 1.625 pixels a unit: 38.77 units.
    EXPECT_TRUE(d.logged("screen 2532x1170 safe (141, 63, 2250, 1107) reference (1280, 720) scale 1.63 canvas safe (0, 38.77, 1280, 681.23)"));
    EXPECT_TRUE(d.logged("style 20 Left Bottom False Truncate 1.5 True True RGBA(0, 0, 1, 1) 2 RGBA(0, 0, 0, 0.5) (2, -2)"));
    // "Hero 0" at size 20 by the estimate (no renderer here): 6 narrow characters of 10, bold a
    // twentieth wider, one line of 24.
    EXPECT_TRUE(d.logged("preferred 63 24"));
    EXPECT_TRUE(d.logged("alignment refused: a text's horizontal alignment is 0, 1 or 2, not 7"));
    // Rows of 24 (the third wraps nowhere: 400 - 16 is wide enough), 6 + 3 * 24 + 2 * 4 + 6 = 92.
    EXPECT_TRUE(d.logged("laid out (400, 92) first row (384, 24)"));
    EXPECT_TRUE(d.logged("fill refused: cannot start the tween: the scene node has no image to fill"));

    // The column stays laid out frame after frame; its top left is at the safe area's.
    Node* list = d.scene().find("List");
    ASSERT_NE(list, nullptr);
    d.client->world->frame();
    EXPECT_EQ(list->size().y, 92);
    Node* row2 = list->child(2);
    EXPECT_NEAR(row2->localPosition().y, -(6 + 24 + 4 + 24 + 4 + 12), 1e-3);
    EXPECT_NEAR(row2->localPosition().x, 8 + 192, 1e-3);

    // The move runs on the frame clock along its curve, and completes once at its end.
    Node* mover = d.scene().find("Mover");
    Tween* t = mover->getComponent<Tween>();
    ASSERT_NE(t, nullptr);
    d.client->world->frames(2);
    float e = eased(Ease::QuadOut, t->elapsed());
    EXPECT_NEAR(mover->localPosition().x, 100 + 200 * e, 1e-2);
    EXPECT_NEAR(mover->localPosition().y, 100 + 100 * e, 1e-2);
    d.client->world->runFor(1.5);
    int moved = 0;
    for (auto& l : d.client->log->texts(LogLevel::Info)) moved += l == "moved to (300, 200, 0)";
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(mover->getComponent<Tween>(), nullptr);
    EXPECT_EQ(mover->localPosition(), (Vec3{300, 200, 0}));

    // The fade was cancelled after a second, about halfway, and never completed.
    d.client->world->runFor(2);
    EXPECT_TRUE(d.logged("fade cancelled at alpha 0.5"));
    EXPECT_FALSE(d.logged("fade completed"));
    EXPECT_NEAR(d.scene().find("Fader")->getComponent<Text>()->color().a, 0.5, 0.07);
    resetDevice();
}

}  // namespace
}  // namespace hm
