/*
 * Parses the text of a template or scene into a tree of plain structs, checking its form on the
 * way. parseUiTemplate checks the outer object and hands each root to Parser::node, which calls
 * itself for the children and returns a finished subtree by value. The first error throws a
 * ResourceError, so a caller gets a complete tree or none. Component fields are carried along
 * unread, to be interpreted later.
 */
#include "platform/resources/ui_template.h"

#include "platform/resources/template_fields.h"

namespace hm {

namespace {

// Holds a reference to the file name for its messages, so it must not outlive the string given to
// parseUiTemplate.
struct Parser {
    const std::string& file;

    // An empty `where` is for errors outside any named node and leaves out the " at ..." part.
    // Being noreturn, it lets the checks below go on without an else branch.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw ResourceError("template " + file + (where.empty() ? "" : " at " + where) + ": " + what);
    }

    bool numbers(const nlohmann::json& v, std::size_t n) const {
        if (!v.is_array() || v.size() != n) return false;
        for (auto& e : v)
            if (!e.is_number()) return false;
        return true;
    }

    // Gives the fallback when the key is absent. node() passes the field's current value as the
    // fallback, so the defaults stand in one place, the NodeTemplate struct.
    Vec3 vec3(const nlohmann::json& node, const char* key, Vec3 fallback, const std::string& where) const {
        auto it = node.find(key);
        if (it == node.end()) return fallback;
        if (!numbers(*it, 3)) fail(where, std::string("\"") + key + "\" must be an array of 3 numbers");
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    }

    Vec2 vec2(const nlohmann::json& node, const char* key, Vec2 fallback, const std::string& where) const {
        auto it = node.find(key);
        if (it == node.end()) return fallback;
        if (!numbers(*it, 2)) fail(where, std::string("\"") + key + "\" must be an array of 2 numbers");
        return {(*it)[0].get<float>(), (*it)[1].get<float>()};
    }

    NodeTemplate node(const nlohmann::json& j, const std::string& parentPath, int depth) const {
        // Roots start at depth 1, so 64 nested levels pass and a child of the 64th is refused. The
        // check comes before anything else is read, which bounds the recursion; the message names
        // the parent, as this node's name is not known yet.
        if (depth > kMaxTemplateDepth) fail(parentPath, "nodes nested deeper than " + std::to_string(kMaxTemplateDepth));
        if (!j.is_object()) fail(parentPath, "a node must be an object");
        auto name = j.find("name");
        if (name == j.end() || !name->is_string()) fail(parentPath, "a node needs a \"name\" string");
        NodeTemplate n;
        n.name = name->get<std::string>();
        // The path used in messages: a child "Icon" of the root "WaitUI" is reported as
        // "WaitUI/Icon". Names are not checked for being unique, so siblings can share a path.
        const std::string where = parentPath.empty() ? n.name : parentPath + "/" + n.name;
        // A key that node() learns to read must be added to this list as well, or every file using
        // it is refused.
        static const char* known[] = {"name", "active", "position", "rotation", "scale", "size", "pivot", "components", "children"};
        for (auto& [key, value] : j.items()) {
            bool ok = false;
            for (auto* k : known) ok = ok || key == k;
            if (!ok) fail(where, "unknown key \"" + key + "\"");
        }
        if (auto a = j.find("active"); a != j.end()) {
            if (!a->is_boolean()) fail(where, "\"active\" must be true or false");
            n.active = a->get<bool>();
        }
        n.position = vec3(j, "position", n.position, where);
        n.rotation = vec3(j, "rotation", n.rotation, where);
        n.scale = vec3(j, "scale", n.scale, where);
        n.size = vec2(j, "size", n.size, where);
        n.pivot = vec2(j, "pivot", n.pivot, where);
        if (auto c = j.find("components"); c != j.end()) {
            if (!c->is_array()) fail(where, "\"components\" must be an array");
            for (auto& comp : *c) {
                if (!comp.is_object()) fail(where, "a component must be an object");
                auto type = comp.find("type");
                if (type == comp.end() || !type->is_string()) fail(where, "a component needs a \"type\" string");
                // The whole object is copied, "type" included, so the template does not depend on
                // the parsed document, which ends with parseUiTemplate. Whether the type exists
                // and its fields fit is not checked here.
                n.components.push_back({type->get<std::string>(), comp});
            }
        }
        if (auto c = j.find("children"); c != j.end()) {
            if (!c->is_array()) fail(where, "\"children\" must be an array");
            for (auto& child : *c) n.children.push_back(node(child, where, depth + 1));
        }
        return n;
    }
};

}  // namespace

UiTemplate parseUiTemplate(const std::string& text, const std::string& resourceName, const std::string& file) {
    Parser p{file};
    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // line reports with the file's name in place of the JSON library's own exception.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) p.fail("", "not valid JSON");
    if (!doc.is_object()) p.fail("", "the file must hold an object");
    auto kind = doc.find("kind");
    // A "kind" that is not a string equals neither word and is refused here too.
    if (kind == doc.end() || (*kind != "template" && *kind != "scene"))
        p.fail("", "\"kind\" must be \"template\" or \"scene\"");
    UiTemplate t;
    t.resourceName = resourceName;
    t.file = file;
    t.isScene = *kind == "scene";
    if (t.isScene) {
        auto roots = doc.find("roots");
        if (roots == doc.end() || !roots->is_array()) p.fail("", "a scene needs a \"roots\" array");
        // An empty "roots" array is accepted and gives a scene without nodes, while a template
        // must have its one root.
        for (auto& r : *roots) t.roots.push_back(p.node(r, "", 1));
    } else {
        auto root = doc.find("root");
        if (root == doc.end()) p.fail("", "no \"root\" node");
        t.roots.push_back(p.node(*root, "", 1));
    }
    return t;
}

}  // namespace hm
