/*
 * Tells the objects added to a scene since a recorded moment from those that were there, and
 * destroys the added ones. recordStartScene has to run before clear, which otherwise does nothing.
 * Both walk the scene through eachNode, whose callback decides whether the walk goes below a node.
 */
#include "scripthost/module_leftovers.h"

#include <vector>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace hm {

namespace {

// Every node of the scene below its roots, without the thread's stack (trees of any depth).
template <class F>
void eachNode(const Scene& scene, F&& f) {
    std::vector<Node*> open;
    // Pushed in reverse so that the first root is popped first: a parent comes before its
    // children, and siblings keep their order.
    for (auto it = scene.roots().rbegin(); it != scene.roots().rend(); ++it) open.push_back(it->get());
    while (!open.empty()) {
        Node* n = open.back();
        open.pop_back();
        if (!f(*n)) continue;  // not below this one
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) open.push_back(it->get());
    }
}

}  // namespace

void ModuleLeftovers::recordStartScene(const Scene& scene) {
    if (recorded_) return;
    recorded_ = true;
    eachNode(scene, [&](Node& n) {
        startScene_[&n] = n.weak_from_this();
        for (auto& c : n.components()) startScene_[c.get()] = c->weak_from_this();
        return true;
    });
}

bool ModuleLeftovers::theStartScenes(const Object& object) const {
    auto it = startScene_.find(&object);
    return it != startScene_.end() && it->second.lock().get() == &object;
}

std::size_t ModuleLeftovers::clear(Scene& scene) const {
    if (!recorded_) return 0;
    std::size_t cleared = 0;
    std::vector<Node*> nodes;
    std::vector<Component*> components;
    eachNode(scene, [&](Node& n) {
        // Nodes already on their way out are neither counted nor entered.
        if (!n.alive() || n.destroyPending()) return false;
        if (!theStartScenes(n)) {
            nodes.push_back(&n);
            return false;  // its subtree goes with it
        }
        for (auto& c : n.components())
            if (c->alive() && !c->destroyPending() && !theStartScenes(*c)) components.push_back(c.get());
        return true;
    });
    // Destroyed only after the walk, so that no child or component list can change while it is
    // being iterated.
    for (Component* c : components) c->destroy();
    for (Node* n : nodes) n->destroy();
    cleared = nodes.size() + components.size();
    return cleared;
}

}  // namespace hm
