// Fuzz target: a UI template file of the app package, parsed, instantiated and laid out (its
// layout groups, fitters and texts at whatever sizes it names); a recycling list it carries is
// given items (as many as the text is long), scrolled to the middle and brought up to date.
#include <cstdint>
#include <string>

#include "platform/resources/resources.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/ui/layout_pass.h"
#include "platform/ui/recycling_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        hm::UiTemplate t = hm::parseUiTemplate(text, "Prefab/Fuzz", "Prefab/Fuzz.json");
        hm::Scene scene;
        hm::Node* parent = scene.createNode("parent");
        hm::resources().instantiate(t, scene, parent);
        hm::layoutScene(scene);
        parent->visit(
            [&](hm::Node& n) {
                if (auto* list = n.getComponent<hm::RecyclingList>()) {
                    list->setItemCount(static_cast<int>(size) * 37);
                    list->scrollTo(static_cast<int>(size) * 18);
                    list->update();
                }
            },
            false);
    } catch (const hm::ResourceError&) {
    }
    return 0;
}
