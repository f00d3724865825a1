/*
 * Loads the app package's templates, scenes, materials and texts by name and builds node trees
 * from them. fileFor checks a name before it becomes a path, and loadFile parses and caches
 * templates and scenes alike. instantiate and loadScene both end in build, which works in three
 * passes: all nodes and components, then all fields, then the creation hooks. A field can
 * therefore refer to a node that comes later in its tree, and a hook finds the whole instance
 * filled in.
 */
#include "platform/resources/resources.h"

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"
#include "platform/system/files.h"
#include "platform/system/log.h"

namespace hm {

namespace {

// Checks the name part by part between slashes. "Prefab/WaitUI" passes; "../x", "a/./b" and "a//b"
// do not.
bool safeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "Prefab/" start becomes 7, the
    // length of the name, and the last part is empty.
    while (start <= name.size()) {
        auto slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// Components in creation order, each with the template part it came from. Neither pointer owns
// anything: the nodes hold the components, and the UiTemplate must outlive the build.
struct Built {
    std::vector<std::pair<Component*, const ComponentTemplate*>> components;
};

// Goes depth first, a node's own components before its children's, which sets the order of field
// reading and of the creation hooks. `path` serves only the error message. Children pass a null
// `top`, since only the root is needed for cleaning up.
Node* buildNode(const NodeTemplate& t, Scene& scene, Node* parent, ComponentRegistry& registry, const UiTemplate& ut,
            const std::string& path, Built& out, Node** top) {
    Node* n = scene.createNode(t.name, parent);
    if (top && !*top) *top = n;  // known before anything below can fail
    n->setActive(t.active);
    n->setLocalPosition(t.position);
    n->setLocalRotation(Quat::euler(t.rotation.x, t.rotation.y, t.rotation.z));
    n->setLocalScale(t.scale);
    n->setSize(t.size);
    n->setPivot(t.pivot);
    for (auto& c : t.components) {
        auto* entry = registry.find(c.type);
        if (!entry)
            throw ResourceError("template " + ut.file + " at " + path + ": unknown component type \"" + c.type + "\"");
        auto comp = entry->create();
        // Taken before the move, which leaves comp empty. build() runs the creation hook itself
        // later.
        Component* raw = comp.get();
        n->attachComponent(std::move(comp), false);
        out.components.push_back({raw, &c});
    }
    for (auto& child : t.children) buildNode(child, scene, n, registry, ut, path + "/" + child.name, out, nullptr);
    return n;
}

// Names above the root are left out: a Title in a Panel under the root WaitUI gives
// "WaitUI/Panel/Title".
std::string pathOf(Node* n, Node* root) {
    std::string p;
    for (; n && n != root; n = n->parent()) p = "/" + n->name() + p;
    return root->name() + p;
}

}  // namespace

Resources::Resources(std::string packageFolder)
    : folder_(std::move(packageFolder)), registry_(&ComponentRegistry::global()) {}

// The caches are keyed by resource name without the folder, so entries from the old folder would
// otherwise answer for the new one. Templates and materials already handed out stay valid through
// their shared pointers.
void Resources::setPackageFolder(std::string folder) {
    folder_ = std::move(folder);
    templates_.clear();
    materials_.clear();
}

std::optional<std::string> Resources::fileFor(const std::string& name, const char* extension) const {
    if (!safeName(name)) return std::nullopt;
    return folder_ + "/" + name + extension;
}

std::shared_ptr<const UiTemplate> Resources::loadFile(const std::string& name, bool scene) {
    const char* what = scene ? "scene" : "template";
    // A cached entry of the wrong kind is not returned; the file is then read again and refused by
    // the isScene check below.
    if (auto it = templates_.find(name); it != templates_.end() && it->second->isScene == scene) return it->second;
    auto file = fileFor(name, ".json");
    if (!file) throw ResourceError(std::string(what) + " \"" + name + "\": not a valid resource name");
    if (!files::isFile(*file)) throw ResourceError(std::string(what) + " \"" + name + "\": no file " + *file);
    std::string text;
    try {
        text = files::readText(*file);
    } catch (const std::exception& e) {
        throw ResourceError(std::string(what) + " \"" + name + "\": " + e.what());
    }
    auto t = std::make_shared<const UiTemplate>(parseUiTemplate(text, name, *file));
    if (t->isScene != scene)
        throw ResourceError(std::string(what) + " \"" + name + "\": " + *file + " is not a " + what);
    templates_[name] = t;
    return t;
}

std::shared_ptr<const UiTemplate> Resources::loadTemplate(const std::string& name) { return loadFile(name, false); }

std::vector<Node*> Resources::loadScene(const std::string& name, Scene& scene) {
    // The temporary shared pointer from loadFile lives until build returns, so the template
    // survives even if a creation hook empties the cache.
    return build(*loadFile(name, true), scene, nullptr);
}

Node* Resources::instantiate(const std::string& name, Node* parent) {
    // Checked first because the scene is taken from the parent.
    if (!parent) throw ResourceError("template \"" + name + "\": no parent node to create it under");
    return instantiate(*loadTemplate(name), *parent->scene(), parent);
}

Node* Resources::instantiate(const UiTemplate& t, Scene& scene, Node* parent) {
    // Exactly one root is required, which is also what makes front() below valid.
    if (t.isScene || t.roots.size() != 1) throw ResourceError(t.file + " is not a template of one node tree");
    return build(t, scene, parent).front();
}

std::vector<Node*> Resources::build(const UiTemplate& t, Scene& scene, Node* parent) {
    Built built;
    std::vector<Node*> roots;
    // Which root each component belongs to, for node references and messages.
    std::vector<std::size_t> rootOf;
    try {
        for (auto& r : t.roots) {
            Node* root = nullptr;
            try {
                buildNode(r, scene, parent, *registry_, t, r.name, built, &root);
            } catch (...) {
                // A root that failed halfway joins the list so that the outer handler destroys it
                // too. It is null if creating the node itself threw.
                if (root) roots.push_back(root);
                throw;
            }
            roots.push_back(root);
            // Fills only the slots added by this root: with three components in the first root and
            // two in the second, rootOf becomes 0, 0, 0, 1, 1.
            rootOf.resize(built.components.size(), roots.size() - 1);
        }
        for (std::size_t i = 0; i < built.components.size(); ++i) {
            auto& [comp, ct] = built.components[i];
            Node* root = roots[rootOf[i]];
            std::string where = std::string(t.isScene ? "scene " : "template ") + t.file + " at " +
                                pathOf(comp->node(), root) + ", " + ct->type;
            // Node paths in fields are resolved from this component's own root, and an empty path
            // means the root itself.
            TemplateFields fields(ct->fields, [root](const std::string& p) { return p.empty() ? root : root->find(p); },
                                  where);
            auto* entry = registry_->find(ct->type);
            if (entry->readFields) entry->readFields(*comp, fields);
            // Runs for a type without a reader too, so fields given to such a type are checked as
            // well.
            fields.checkAllRead();
        }
    } catch (...) {
        // Leave nothing half-built behind: the instance goes at the end of this frame, and
        // since no creation hook has run, no destruction hook runs either.
        for (Node* root : roots) root->destroy();
        throw;
    }
    // Kept outside the try block, whose cleanup relies on no hook having run yet.
    for (auto& [comp, ct] : built.components) comp->runCreationHook();
    return roots;
}

// Only a material that loaded is cached; after a null result the next call looks at the file
// again.
std::shared_ptr<const Material> Resources::loadMaterial(const std::string& name) {
    if (auto it = materials_.find(name); it != materials_.end()) return it->second;
    auto file = fileFor(name, ".json");
    if (!file || !files::isFile(*file)) return nullptr;
    nlohmann::json doc;
    try {
        // With the last argument false, bad JSON gives a discarded value instead of an exception,
        // so the catch is there for a failed file read.
        doc = nlohmann::json::parse(files::readText(*file), nullptr, false);
    } catch (const std::exception& e) {
        Log::error("material \"" + name + "\": " + e.what());
        return nullptr;
    }
    if (doc.is_discarded()) {
        Log::error("material \"" + name + "\": " + *file + " is not valid JSON");
        return nullptr;
    }
    auto kind = doc.is_object() ? doc.find("kind") : doc.end();
    // The object test comes first, so kind is dereferenced only when it points at a member.
    if (!doc.is_object() || kind == doc.end() || *kind != "material") return nullptr;
    auto m = std::make_shared<Material>();
    m->name = name;
    if (auto s = doc.find("shader"); s != doc.end() && s->is_string()) m->shader = s->get<std::string>();
    // Anything but an array of exactly four numbers is passed over silently, and the color keeps
    // the default of Material.
    if (auto c = doc.find("color"); c != doc.end() && c->is_array() && c->size() == 4) {
        bool ok = true;
        for (auto& e : *c) ok = ok && e.is_number();
        if (ok) m->color = {(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(), (*c)[3].get<float>()};
    }
    materials_[name] = m;
    return m;
}

// Not cached: each call reads the file again. A failed read is logged, while a missing file or a
// refused name gives none without a log entry.
std::optional<std::string> Resources::loadText(const std::string& name) {
    auto file = fileFor(name, ".txt");
    if (!file || !files::isFile(*file)) return std::nullopt;
    try {
        return files::readText(*file);
    } catch (const std::exception& e) {
        Log::error("text resource \"" + name + "\": " + e.what());
        return std::nullopt;
    }
}

// Created on the first call with an empty package folder, so setPackageFolder must come before the
// first load.
Resources& resources() {
    static Resources r;
    return r;
}

}  // namespace hm
