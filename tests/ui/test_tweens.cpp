// Tweens on the virtual clock (frames of 1/8 s): the easing curves at known points, every
// property moved to its end along its curve, the completion once, cancellation, a tween that
// takes over the same value, and the ones refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/world.h"
#include "ui/tween/easing.h"
#include "ui/tween/tween.h"

namespace hm {
namespace {

using test::World;

TEST(Easing, CurvesAtKnownPoints) {
    struct Case {
        Ease ease;
        float t, value;
    };
    const std::vector<Case> cases = {
        {Ease::Linear, 0.25f, 0.25f},     {Ease::QuadIn, 0.5f, 0.25f},       {Ease::QuadOut, 0.5f, 0.75f},
        {Ease::QuadInOut, 0.25f, 0.125f}, {Ease::QuadInOut, 0.75f, 0.875f},  {Ease::CubicIn, 0.5f, 0.125f},
        {Ease::CubicOut, 0.5f, 0.875f},   {Ease::CubicInOut, 0.25f, 0.0625f}, {Ease::SineIn, 0.5f, 1 - std::sqrt(0.5f)},
        {Ease::SineOut, 0.5f, std::sqrt(0.5f)}, {Ease::SineInOut, 0.5f, 0.5f},
        // Back goes below the start before it rises: 2.70158 t^3 - 1.70158 t^2 at 0.5.
        {Ease::BackIn, 0.5f, -0.0876975f}, {Ease::BackOut, 0.5f, 1.0876975f},
        {Ease::BounceOut, 0.5f, 0.765625f}, {Ease::BounceIn, 0.5f, 0.234375f}, {Ease::BounceInOut, 0.5f, 0.5f},
        {Ease::ElasticOut, 0.1f, 1.25f},  // 2^-1 * sin(0.25 * 2pi/3) + 1
        {Ease::ElasticInOut, 0.5f, 0.5f}, {Ease::ElasticIn, 0.9f, -0.25f},
        {Ease::QuadOut, -1, 0}, {Ease::QuadOut, 2, 1}, {Ease::QuadOut, NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(eased(c.ease, c.t), c.value, 1e-4) << static_cast<int>(c.ease) << " at " << c.t;
    for (std::int32_t e = 0; e < kEaseCount; ++e) {
        EXPECT_NEAR(eased(static_cast<Ease>(e), 0), 0, 1e-6) << e;
        EXPECT_NEAR(eased(static_cast<Ease>(e), 1), 1, 1e-6) << e;
    }
    EXPECT_EQ(parseEase("bounceInOut"), Ease::BounceInOut);
    EXPECT_FALSE(parseEase("wobble"));
}

struct TweenTest : ::testing::Test {
    World w;
    Node* n = w.scene.createNode("N");
    Image* image = n->addComponent<Image>();
    TweenTest() { w.frame(); }
};

TEST_F(TweenTest, EveryPropertyReachesItsEndAlongItsCurve) {
    struct Case {
        const char* what;
        TweenProperty property;
        std::array<float, 4> to;
        std::function<float()> read;  // one component of the value
        float start, end;
    };
    const std::vector<Case> cases = {
        {"position", TweenProperty::Position, {100, 50, 0, 0}, [&] { return n->localPosition().x; }, 0, 100},
        {"scale", TweenProperty::Scale, {3, 3, 1, 0}, [&] { return n->localScale().y; }, 1, 3},
        {"colour", TweenProperty::Color, {0, 0.5f, 1, 1}, [&] { return image->color().g; }, 1, 0.5f},
        {"alpha", TweenProperty::Alpha, {0.2f, 0, 0, 0}, [&] { return image->color().a; }, 1, 0.2f},
        {"fill", TweenProperty::FillAmount, {0.4f, 0, 0, 0}, [&] { return image->fillAmount(); }, 1, 0.4f},
        // 90 degrees about z: the rotation's w runs from 1 to cos 45.
        {"rotation", TweenProperty::Rotation, {0, 0, 90, 0}, [&] { return n->localRotation().w; }, 1, std::sqrt(0.5f)},
        {"rotation by", TweenProperty::RotationBy, {0, 0, 360, 0}, [&] { return n->localRotation().w; }, 1, -1},
    };
    for (const Case& c : cases) {
        n->setLocalPosition({}), n->setLocalScale({1, 1, 1}), n->setLocalRotation({});
        image->setColor({1, 1, 1, 1}), image->setFillAmount(1);
        int completed = 0;
        Tween* t = Tween::start(*n, {c.property, c.to, std::nullopt, 1, 0, Ease::Linear});
        ASSERT_NE(t, nullptr) << c.what;
        t->setOnComplete([&] { ++completed; });
        w.frame();  // the first frame of the tween: 1/8 of the way
        EXPECT_NEAR(t->elapsed(), 0.125, 1e-6) << c.what;
        if (c.property != TweenProperty::Rotation && c.property != TweenProperty::RotationBy) {
            EXPECT_NEAR(c.read(), c.start + (c.end - c.start) * 0.125f, 1e-4) << c.what;
        }
        w.frames(6);
        EXPECT_EQ(completed, 0) << c.what;
        w.frame();  // 8/8
        EXPECT_NEAR(c.read(), c.end, 1e-4) << c.what;
        EXPECT_EQ(completed, 1) << c.what;
        w.frames(3);
        EXPECT_EQ(completed, 1) << c.what;
        EXPECT_EQ(n->getComponent<Tween>(), nullptr) << c.what;
    }
}

TEST_F(TweenTest, EasedFromAGivenStartAfterADelay) {
    ASSERT_NE(Tween::start(*n, {TweenProperty::Position, {10, 0, 0, 0}, std::array<float, 4>{2, 0, 0, 0}, 0.5f, 0.25f, Ease::QuadIn}), nullptr);
    EXPECT_EQ(n->localPosition().x, 2);  // the start is set at once
    w.frames(2);                         // the delay
    EXPECT_EQ(n->localPosition().x, 2);
    w.frame();  // a quarter of 0.5 s: quad in gives 1/16 of the 8 to go
    EXPECT_NEAR(n->localPosition().x, 2 + 8 * 0.0625f, 1e-4);
    w.frames(3);
    EXPECT_EQ(n->localPosition().x, 10);
    EXPECT_EQ(n->getComponent<Tween>(), nullptr);  // done, and gone at the end of its last frame
}

TEST_F(TweenTest, CancellingAndTakingOver) {
    int completed = 0;
    Tween* a = Tween::start(*n, {TweenProperty::Position, {80, 0, 0, 0}, std::nullopt, 1, 0, Ease::Linear});
    a->setOnComplete([&] { ++completed; });
    w.frames(4);
    a->cancel();
    EXPECT_FALSE(a->running());
    w.frames(8);
    EXPECT_EQ(n->localPosition().x, 40);  // left where it was
    EXPECT_EQ(completed, 0);

    Tween* b = Tween::start(*n, {TweenProperty::Position, {80, 0, 0, 0}, std::nullopt, 1, 0, Ease::Linear});
    b->setOnComplete([&] { ++completed; });
    w.frame();
    b->cancel(true);
    EXPECT_EQ(n->localPosition().x, 80);
    EXPECT_EQ(completed, 0);
    b->cancel(true);  // once is enough

    // A new tween of the same value ends the old one; another value's tween runs beside it.
    Tween* c = Tween::start(*n, {TweenProperty::Alpha, {0, 0, 0, 0}, std::nullopt, 1, 0, Ease::Linear});
    Tween* d = Tween::start(*n, {TweenProperty::Color, {1, 0, 0, 1}, std::nullopt, 1, 0, Ease::Linear});
    Tween* e = Tween::start(*n, {TweenProperty::Scale, {2, 2, 2, 0}, std::nullopt, 1, 0, Ease::Linear});
    EXPECT_FALSE(c->running());
    EXPECT_TRUE(d->running());
    EXPECT_TRUE(e->running());
    // A completion may start the next tween of the same value.
    d->setOnComplete([&] { Tween::start(*n, {TweenProperty::Color, {0, 0, 1, 1}, std::nullopt, 0, 0, Ease::Linear}); });
    w.frames(9);
    EXPECT_EQ(image->color(), (Color{0, 0, 1, 1}));

    // A tween ends with its node.
    Tween::start(*n, {TweenProperty::Position, {0, 0, 0, 0}, std::nullopt, 1, 0, Ease::Linear})->setOnComplete([&] { ++completed; });
    n->destroy();
    w.frames(10);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, WhatIsRefused) {
    Node* bare = w.scene.createNode("Bare");
    struct Case {
        const char* what;
        Node* node;
        TweenSettings s;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"colour without an element", bare, {TweenProperty::Color, {1, 1, 1, 1}, std::nullopt}, "the scene node has no drawn element (text or image) to colour"},
        {"fill without an image", bare, {TweenProperty::FillAmount, {1, 0, 0, 0}, std::nullopt}, "the scene node has no image to fill"},
        {"not a number", n, {TweenProperty::Position, {NAN, 0, 0, 0}, std::nullopt}, "a tween's values must be finite numbers"},
        {"no such property", n, {static_cast<TweenProperty>(9), {}, std::nullopt}, "no such tween property"},
        {"no such easing", n, {TweenProperty::Position, {}, std::nullopt, 1, 0, static_cast<Ease>(-1)}, "no such easing"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(Tween::start(*c.node, c.s, &why), nullptr) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
    // A duration that is not a number ends in the first frame.
    bare->addComponent<Text>();
    Tween* t = Tween::start(*bare, {TweenProperty::Alpha, {0, 0, 0, 0}, std::nullopt, NAN, NAN, Ease::Linear});
    ASSERT_NE(t, nullptr);
    w.frame();
    EXPECT_EQ(bare->getComponent<Text>()->color().a, 0);
}

}  // namespace
}  // namespace hm
