/*
 * Searches the scene's active components and returns the first prompt's button that is active in
 * the hierarchy and has a click listener.
 */
#include "app/offer_button.h"

#include <memory>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "ui/panels/prompt_ui.h"

namespace hm {

Node* offeredButton(const Scene& scene) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    // Prompts whose button has no listener are passed over.
    for (auto& c : all)
        if (auto* p = dynamic_cast<PromptUI*>(c.get()))
            if (Node* btn = p->buttonNode(); btn && btn->activeInHierarchy())
                if (auto* b = btn->getComponent<Button>(); b && b->clickListenerCount() > 0) return btn;
    return nullptr;
}

}  // namespace hm
