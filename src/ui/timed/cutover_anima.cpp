/*
 * Runs a transition as one repeated step that looks at the node's current state to choose between
 * sliding, fading and ending, so no phase is stored.
 */
#include "ui/timed/cutover_anima.h"

#include "platform/scene/node.h"
#include "platform/system/log.h"
#include "platform/ui/image.h"

namespace hm {

void CutoverAnima::onFirstRun() { repeat("MoveHeiMu", 0, kStepInterval, [this] { MoveHeiMu(); }); }

void CutoverAnima::MoveHeiMu() {
    Vec3 p = node()->localPosition();
    // From x = 0 ten steps reach -1000, where this test fails and the fade begins on the next
    // step.
    if (p.x > -1000) {
        node()->setLocalPosition({p.x - 100, p.y, p.z});
        return;
    }
    Node* child = node()->findChild("Image (2)");
    auto* image = child ? child->getComponent<hm::Image>() : nullptr;
    if (!image) Log::error("CutoverAnima: no image on the child \"Image (2)\"; the transition ends");
    // From full opacity the fade takes about 20 steps, under a second. Without an image it is
    // skipped and the node is removed at once.
    if (image && image->color().a > 0) {
        Color c = image->color();
        c.a -= 0.05f;
        image->setColor(c);
        return;
    }
    cancelRepeat("MoveHeiMu");
    node()->destroy();
}

void TestComponent::InitTest() { Log::info("测试2222！"); }

}  // namespace hm
