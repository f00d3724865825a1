// Fuzz target: a resource bundle as an update brings it. The first byte picks the piece: the
// manifest text on its own, or the whole bundle file (a zip, with its manifest when it has one)
// read and its assets looked up.
#include <cstdint>
#include <string>

#include "platform/resources/bundle_manifest.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/template_fields.h"
#include "platform/resources/ui_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        try {
            hm::BundleManifest m = hm::parseBundleManifest(bytes, "fuzz.manifest");
            for (auto& name : m.allBundles()) m.allDependencies(name);
        } catch (const hm::ResourceError&) {
        }
        return 0;
    }
    std::string error;
    hm::inspectBundle(bytes, error);
    if (auto b = hm::ResourceBundle::loadFromMemory(bytes, "fuzz.bundle", error)) {
        for (auto& name : b->allAssetNames()) {
            try {
                b->loadTemplate(name);
            } catch (const hm::ResourceError&) {
            }
            b->loadSprite(name);
            b->loadTextAsset(name);
            b->loadSoundClip(name, error);
        }
        b->unload();
    }
    return 0;
}
