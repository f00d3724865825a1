/*
 * Keeps the node tree under one hidden root and takes parts of it down in stages. Destruction
 * requests only queue weak references; processDestruction later runs the hooks, stops tasks and
 * repetitions, and unlinks the object from its parent or owner. destroyAll takes the same
 * finalizing steps for the whole tree without waiting for the queue. Lookups and component
 * collection share Node::visit, started from each top-level node so that the root itself is never
 * reported.
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <exception>

#include "platform/system/log.h"

namespace hm {

Scene::Scene() : root_(std::shared_ptr<Node>(new Node(this, ""))) {}

// Runs before the members are destroyed, so finalizeComponent can still use tasks_ and
// repetitions_.
Scene::~Scene() { destroyAll(); }

Node* Scene::createNode(std::string name, Node* parent) {
    Node* up = parent ? parent : root_.get();
    auto n = std::shared_ptr<Node>(new Node(this, std::move(name)));
    n->parent_ = up;
    up->children_.push_back(n);
    noteChange();
    return n.get();
}

const std::vector<std::shared_ptr<Node>>& Scene::roots() const { return root_->children_; }

Node* Scene::find(std::string_view name) const {
    Node* found = nullptr;
    for (auto& r : root_->children_) {
        r->visit(
            [&](Node& n) {
                // visit cannot be stopped midway, so the check on found keeps the first match
                // while the rest of this subtree is walked.
                if (!found && n.alive() && n.name() == name) found = &n;
            },
            true);
        if (found) break;
    }
    return found;
}

void Scene::collectActiveComponents(std::vector<std::shared_ptr<Component>>& out) const {
    for (auto& r : root_->children_)
        r->visit(
            [&](Node& n) {
                for (auto& c : n.components_)
                    if (c->alive()) out.push_back(c);
            },
            true);
}

void Scene::collectActiveComponents(std::vector<Component*>& out) const {
    for (auto& r : root_->children_)
        r->visit(
            [&](Node& n) {
                for (auto& c : n.components_)
                    if (c->alive()) out.push_back(c.get());
            },
            true);
}

void Scene::collectAllComponents(std::vector<std::shared_ptr<Component>>& out) const {
    for (auto& r : root_->children_)
        r->visit(
            [&](Node& n) {
                for (auto& c : n.components_)
                    if (c->alive()) out.push_back(c);
            },
            false);
}

// A weak reference neither prolongs the object's life nor minds duplicates: processDestruction
// skips entries that are gone or already destroyed.
void Scene::requestDestroy(Object& object) { destroyQueue_.push_back(object.weak_from_this()); }

void Scene::finalizeComponent(Component& c) {
    if (c.destroyed_) return;
    auto keep = c.shared_from_this();
    // A component whose creation never ran gets no onDestroy, but is still marked destroyed and
    // has its tasks stopped.
    if (c.created_) {
        try {
            c.onDestroy();
        } catch (const std::exception& e) {
            Log::error("destruction of " + typeNameOf(c) + " failed: " + e.what());
        } catch (...) {
            Log::error("destruction of " + typeNameOf(c) + " failed");
        }
    }
    c.destroyed_ = true;
    // Stopped after the hook, so that work the hook itself started for this component ends too.
    tasks_.stopAllOf(c);
    repetitions_.cancelAllOf(c);
}

void Scene::finalizeSubtree(Node& top) {
    std::vector<std::shared_ptr<Node>> nodes;
    top.visit([&](Node& n) { nodes.push_back(std::static_pointer_cast<Node>(n.shared_from_this())); }, false);
    for (auto& n : nodes) {
        // A copy, because a destruction hook may add components to this node while the loop runs.
        auto comps = n->components_;
        for (auto& c : comps) finalizeComponent(*c);
    }
    // A second pass, so that hooks throughout the subtree run before the first node is marked
    // destroyed or a component loses its node.
    for (auto& n : nodes) {
        n->destroyed_ = true;
        for (auto& c : n->components_) c->node_ = nullptr;  // a component kept alive elsewhere must not reach a freed node
    }
}

void Scene::processDestruction() {
    if (!destroyQueue_.empty()) noteChange();
    // Destruction hooks may ask for more; those are carried out in the same pass.
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
        auto obj = destroyQueue_[i].lock();
        // Covers a node queued twice, and a child queued after its parent: finalizing the parent
        // has already marked the child.
        if (!obj || obj->destroyed_) continue;
        if (auto* n = dynamic_cast<Node*>(obj.get())) {
            finalizeSubtree(*n);
            // obj still owns the node here, so erasing it from its parent's list does not free it
            // in mid-use.
            if (Node* up = n->parent_) {
                auto& sib = up->children_;
                sib.erase(std::remove_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == n; }),
                          sib.end());
            }
        } else if (auto* c = dynamic_cast<Component*>(obj.get())) {
            finalizeComponent(*c);
            if (Node* owner = c->node_) {
                c->node_ = nullptr;
                auto& list = owner->components_;
                list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                           list.end());
            }
        }
    }
    destroyQueue_.clear();
}

void Scene::destroyAll() {
    noteChange();
    // Hooks may create nodes while the scene is torn down; keep going until none is left.
    for (int round = 0; round < 8 && !root_->children_.empty(); ++round) {
        auto tops = root_->children_;
        for (auto& n : tops) finalizeSubtree(*n);
        root_->children_.clear();
    }
    root_->children_.clear();
    destroyQueue_.clear();
}

}  // namespace hm
