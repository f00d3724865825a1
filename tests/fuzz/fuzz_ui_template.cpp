// Fuzz target: a UI template file of the app package, parsed, instantiated and laid out (its
// layout groups, fitters and texts at whatever sizes it names).
#include <cstdint>
#include <string>

#include "platform/resources/resources.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"
#include "platform/ui/layout_pass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        hm::UiTemplate t = hm::parseUiTemplate(text, "Prefab/Fuzz", "Prefab/Fuzz.json");
        hm::Scene scene;
        hm::Node* parent = scene.createNode("parent");
        hm::resources().instantiate(t, scene, parent);
        hm::layoutScene(scene);
    } catch (const hm::ResourceError&) {
    }
    return 0;
}
