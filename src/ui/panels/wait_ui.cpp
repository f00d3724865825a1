/*
 * Turns an image in fixed steps through a named repetition; WaitUI starts when InitUI is called,
 * InfoWaitUI by itself at its first run.
 */
#include "ui/panels/wait_ui.h"

#include "platform/scene/node.h"
#include "ui/panels/panel_children.h"

namespace hm {

namespace {
// 20 steps a second at 5 degrees each make 100 degrees a second, a full turn in 3.6 s.
constexpr float kTurnInterval = 0.05f;
void turn(Node* image) {
    // A missing image was logged at lookup, so each step passes over it silently.
    if (image) image->rotate({0, 0, -5});
}
}  // namespace

void WaitUI::InitUI(const std::string& str) {
    Image = panelChild(*this, "Image");
    text = panelElement<hm::Text>(*this, "Text", "text element");
    if (auto* t = text.get()) t->setText(str);
    repeat("RotationAnima", 0, kTurnInterval, [this] { RotationAnima(); });
}

void WaitUI::RotationAnima() { turn(Image.get()); }

void InfoWaitUI::onFirstRun() {
    Image = panelChild(*this, "Image");
    repeat("RotationAnima", 0, kTurnInterval, [this] { RotationAnima(); });
}

void InfoWaitUI::RotationAnima() { turn(Image.get()); }

}  // namespace hm
