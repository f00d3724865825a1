// Small components for the script module's screens: CutoverAnima, a screen transition that
// slides its node to the left in steps of 100, then fades the image of its child "Image (2)"
// and removes itself; HeroAnimation, which does nothing; and TestComponent with InitTest().
#pragma once

#include "platform/scene/component.h"

namespace hm {

class CutoverAnima : public Component {
public:
    static constexpr float kStepInterval = 0.041666668f;  // 1/24 s

protected:
    void onFirstRun() override;

private:
    void MoveHeiMu();
};

class HeroAnimation : public Component {
protected:
    void onFirstRun() override {}
    void onFrame() override {}
};

class TestComponent : public Component {
public:
    void InitTest();
};

}  // namespace hm
