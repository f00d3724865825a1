// The built-in resources of the app package, loaded by resource name: UI templates (instantiated
// under a given parent), materials and text resources. A name maps to a file below the package
// folder: "Prefab/WaitUI" is "<package>/Prefab/WaitUI.json", the text "GMId" is
// "<package>/GMId.txt". Names that would leave the package folder are refused.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/resources/component_registry.h"
#include "platform/resources/ui_template.h"
#include "platform/ui/graphic.h"

namespace hm {

class Node;
class Scene;

class Resources {
public:
    explicit Resources(std::string packageFolder = {});

    const std::string& packageFolder() const { return folder_; }
    void setPackageFolder(std::string folder);

    // Throws ResourceError naming the file when the template is missing or malformed.
    std::shared_ptr<const UiTemplate> loadTemplate(const std::string& name);
    // Builds an instance as the last child of `parent` (or at the top of the scene when parent
    // is null): nodes first, then every component's fields, then the creation hooks in tree
    // order. Throws ResourceError for an unknown component type or field; nothing of the
    // instance is left in the scene then.
    Node* instantiate(const UiTemplate& t, Scene& scene, Node* parent);
    Node* instantiate(const std::string& name, Node* parent);  // parent must not be null
    // Loads a scene file ("Scenes/Start") and builds its roots at the top of the scene, all
    // before any creation hook runs. Throws ResourceError as instantiate does.
    std::vector<Node*> loadScene(const std::string& name, Scene& scene);

    // None when the material is missing or the file is not a material (a damaged one is logged).
    std::shared_ptr<const Material> loadMaterial(const std::string& name);
    // None when there is no such text resource.
    std::optional<std::string> loadText(const std::string& name);

    ComponentRegistry& registry() { return *registry_; }
    void setRegistry(ComponentRegistry& r) { registry_ = &r; }

private:
    std::optional<std::string> fileFor(const std::string& name, const char* extension) const;
    std::shared_ptr<const UiTemplate> loadFile(const std::string& name, bool scene);
    std::vector<Node*> build(const UiTemplate& t, Scene& scene, Node* parent);

    std::string folder_;
    ComponentRegistry* registry_;
    std::map<std::string, std::shared_ptr<const UiTemplate>> templates_;
    std::map<std::string, std::shared_ptr<const Material>> materials_;
};

// The app package of this process. The executable and the tests point it at a folder.
Resources& resources();

}  // namespace hm
