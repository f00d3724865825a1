#include "platform/ui/button.h"

#include "platform/scene/node.h"

namespace hm {

void Button::click() {
    if (!interactable_ || !node() || !node()->activeInHierarchy()) return;
    auto listeners = listeners_;  // a listener may add or remove listeners
    for (auto& l : listeners) l();
}

}  // namespace hm
