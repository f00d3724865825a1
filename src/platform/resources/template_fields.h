// Reads one component's fields from a UI template, with errors that name the template, the node
// and the field. Every field read is marked, so that a field no component type knows (a typo in
// the template) is reported instead of silently ignored.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/core/math.h"
#include "platform/ui/graphic.h"

namespace hm {

class Node;

class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TemplateFields {
public:
    using NodeLookup = std::function<Node*(const std::string& path)>;

    TemplateFields(const nlohmann::json& fields, NodeLookup lookup, std::string where)
        : fields_(fields), lookup_(std::move(lookup)), where_(std::move(where)) {}

    bool has(const std::string& key) const { return fields_.contains(key); }
    float number(const std::string& key, float fallback);
    bool flag(const std::string& key, bool fallback);
    std::string text(const std::string& key, const std::string& fallback);
    Vec2 vec2(const std::string& key, Vec2 fallback);
    Vec3 vec3(const std::string& key, Vec3 fallback);
    Color color(const std::string& key, Color fallback);
    // Four numbers; `names` says what they are in the error ("left, right, top, bottom").
    std::array<float, 4> quad(const std::string& key, std::array<float, 4> fallback, const char* names);
    // A node of the same template instance, by a "/" path from the instance's root ("" is the
    // root itself). Null when the field is absent.
    Node* node(const std::string& key);

    // Throws when the template holds a field that was never read.
    void checkAllRead() const;

    [[noreturn]] void fail(const std::string& key, const std::string& what) const;

private:
    const nlohmann::json* get(const std::string& key);

    const nlohmann::json& fields_;
    NodeLookup lookup_;
    std::string where_;
    std::set<std::string> read_;
};

}  // namespace hm
