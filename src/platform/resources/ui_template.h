// A UI template: a node tree with its components and their fields, parsed from a file of the
// app package. The file is JSON:
//   { "kind": "template",
//     "root": { "name": "WaitUI", "active": true,
//               "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//               "size": [w, h], "pivot": [x, y],
//               "components": [ { "type": "Image", "fillAmount": 1 }, { "type": "WaitUI" } ],
//               "children": [ ...nodes... ] } }
// A scene file has the same form with "kind": "scene" and "roots": [ ...nodes... ] in place of
// "root". Only "name" is required of a node. Errors name the file and the node path.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace hm {

struct ComponentTemplate {
    std::string type;
    nlohmann::json fields;  // an object; "type" is among them
};

struct NodeTemplate {
    std::string name;
    bool active = true;
    Vec3 position{};
    Vec3 rotation{};
    Vec3 scale{1, 1, 1};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    std::vector<ComponentTemplate> components;
    std::vector<NodeTemplate> children;
};

struct UiTemplate {
    std::string resourceName;
    std::string file;
    bool isScene = false;
    std::vector<NodeTemplate> roots;  // one for a template
};

// Throws ResourceError naming `file` when the text is not a well-formed template or scene.
UiTemplate parseUiTemplate(const std::string& text, const std::string& resourceName, const std::string& file);

// Templates deeper than this are refused (a runaway nesting would exhaust the stack).
inline constexpr int kMaxTemplateDepth = 64;

}  // namespace hm
