/*
 * Turns the scene's active panels into terminal output and typed keys into scene or channel
 * actions. observe() has stateOf() reduce each component to one string, compares it with what
 * last_ kept from the previous look, and hands differences to show(). That either redraws the
 * status line or prints a plain line. barOpen_ records that a status line is open, and finish()
 * closes it before plain output, on launch events other than a stored file, and on destruction.
 */
#include "app/terminal_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/offer_button.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "sdk/channel/simulated_channel_sdk.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace hm {

namespace {

std::string bar(float fill) {
    // NaN is replaced first because clamp would let it through to lround, which has no defined
    // result for it.
    float f = std::clamp(std::isnan(fill) ? 0.0f : fill, 0.0f, 1.0f);
    // Rounds to the nearest cell: 0.5 gives 15 of 30, and 0.99 gives 29.7, so 30, a full bar just
    // before the end.
    int filled = static_cast<int>(std::lround(f * TerminalView::kBarWidth));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(TerminalView::kBarWidth - filled), '-') + "]";
}

// What a panel shows now; empty when it shows nothing yet. isBar marks a progress panel.
std::string stateOf(Component& c, bool& isBar) {
    isBar = false;
    if (auto* w = dynamic_cast<WaitUI*>(&c)) {
        auto* t = w->textElement();
        return t ? "[wait] " + t->text() : std::string();
    }
    if (auto* e = dynamic_cast<ExtractResInfoUI*>(&c)) {
        if (!e->parImg() && !e->numText()) return {};
        isBar = true;
        return bar(e->parImg() ? e->parImg()->fillAmount() : 0) + " " + (e->numText() ? e->numText()->text() : "");
    }
    if (auto* p = dynamic_cast<PromptUI*>(&c)) {
        if (!p->titleText() && !p->descText()) return {};
        std::string line = "[prompt] " + (p->titleText() ? p->titleText()->text() : "") + " | " +
                           (p->descText() ? p->descText()->text() : "");
        // The key hint appears only while the button is active together with its parents, so a
        // hidden button leaves just title and text.
        Node* btn = p->buttonNode();
        if (btn && btn->activeInHierarchy())
            if (Node* label = btn->findChild("Text"))
                if (auto* t = label->getComponent<hm::Text>()) line += " | [Enter] " + t->text();
        return line;
    }
    return {};
}

}  // namespace

TerminalView::TerminalView(std::FILE* out, bool redrawInPlace) : out_(out), redraw_(redrawInPlace) {
    // A stored file is the bar's own progress; any other launch event is a new step.
    launcher_ = LaunchEvents::subscribe([this](const LaunchEvent& e) {
        if (e.kind != LaunchEvent::Kind::FileStored) finish();
    });
}

void TerminalView::show(const std::string& line, bool isBar) {
    if (isBar && redraw_) {
        // Log lines that come while the bar is redrawn print above it, not glued onto it.
        ConsoleLogSink::showStatusLine(out_, line);
        barOpen_ = true;
    } else {
        finish();
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
    }
}

void TerminalView::finish() {
    if (barOpen_) ConsoleLogSink::endStatusLine();
    barOpen_ = false;
}

void TerminalView::observe(const Scene& scene) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    // Built afresh on each look, so a panel that vanished or went empty is forgotten and prints
    // again on return, even with unchanged text.
    std::map<const void*, std::pair<Ref<Component>, std::string>> now;
    for (auto& c : all) {
        bool isBar = false;
        std::string state = stateOf(*c, isBar);
        if (state.empty()) continue;
        auto it = last_.find(c.get());
        // The key is a bare address, so a match also requires the stored Ref to still yield this
        // component.
        bool same = it != last_.end() && it->second.first.get() == c.get() && it->second.second == state;
        if (!same) show(state, isBar);
        now[c.get()] = {Ref<Component>(c.get()), state};
    }
    last_ = std::move(now);
    bool dialog = channel_ && channel_->exitDialogOpen();
    // Printed only on the change from closed to open, not on each look while it stays open.
    if (dialog && !dialogShown_) show(kExitDialogLine, false);
    dialogShown_ = dialog;
}

void TerminalView::handleKeys(const std::vector<TypedKey>& keys, Scene& scene) {
    for (auto& k : keys) {
        // Asked again for each key, since an earlier key in the same batch may have closed the
        // dialog.
        bool dialog = channel_ && channel_->exitDialogOpen();
        if (k.key == TerminalKey::Escape) {
            // A terminal reports a key once: it goes down and up again in the same frame.
            scene.input().pressBackKey();
            scene.input().releaseBackKey();
        } else if (dialog && (k.key == TerminalKey::Enter || k.character == 'y' || k.character == 'Y')) {
            channel_->confirmExitDialog();
        } else if (k.key == TerminalKey::Enter) {
            // The offered button is the prompt's only control: Enter presses it.
            if (Node* offer = offeredButton(scene))
                if (auto* b = offer->getComponent<Button>()) b->click();
        } else if (dialog && (k.character == 'n' || k.character == 'N')) {
            channel_->cancelExitDialog();
        }
    }
}

}  // namespace hm
