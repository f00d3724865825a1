// The launcher's prompts as a test or a benchmark meets them: the one on screen, and a press of
// its button through the input system, as a player's tap would press it.
#pragma once

#include <memory>
#include <vector>

#include "platform/scene/scene.h"
#include "ui/panels/prompt_ui.h"

namespace hm::test {

// The prompt on screen (one with its title; `withButton`: and a button to press), or null.
inline PromptUI* shownPrompt(Scene& scene, bool withButton = false) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    for (auto& c : all)
        if (auto* p = dynamic_cast<PromptUI*>(c.get()); p && p->titleText() && (!withButton || p->buttonNode())) return p;
    return nullptr;
}

// Presses and releases the pointer on the prompt's button.
inline void pressPromptButton(Scene& scene, PromptUI& prompt) {
    Vec3 at = prompt.buttonNode()->worldPosition();
    scene.input().pressPointer({at.x, at.y});
    scene.input().releasePointer({at.x, at.y});
}

}  // namespace hm::test
