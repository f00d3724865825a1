#include "platform/scene/node.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene.h"

namespace hm {

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

void Node::setActive(bool active) {
    if (active_ != active) scene_->noteChange();
    active_ = active;
}

Node* Node::parent() const {
    return parent_ == scene_->root_.get() ? nullptr : parent_;
}

std::size_t Node::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return i;
    return 0;
}

void Node::setAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    if (it != sib.end()) std::rotate(it, it + 1, sib.end());
    scene_->noteChange();
}

void Node::setParent(Node* newParent) {
    if (!newParent) newParent = scene_->root_.get();
    if (newParent == parent_ || !parent_) return;
    for (Node* n = newParent; n; n = n->parent_)
        if (n == this) return;  // would make a loop
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    std::shared_ptr<Node> self = *it;
    sib.erase(it);
    newParent->children_.push_back(self);
    parent_ = newParent;
    scene_->noteChange();  // the new parent may be hidden
}

Node* Node::createChild(std::string name) { return scene_->createNode(std::move(name), this); }

Node* Node::findChild(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name && c->alive()) return c.get();
    return nullptr;
}

Node* Node::find(std::string_view path) const {
    const Node* n = this;
    while (n) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        n = n->findChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(n);
}

void Node::rotate(Vec3 e) { setLocalRotation(localRotation_ * Quat::euler(e.x, e.y, e.z)); }

Vec3 Node::transformPoint(Vec3 p) const {
    Vec3 v = localPosition_ + localRotation_.rotate(Vec3::scale(localScale_, p));
    Node* up = parent();
    return up ? up->transformPoint(v) : v;
}

Vec3 Node::inverseTransformPoint(Vec3 world) const {
    Node* up = parent();
    Vec3 v = up ? up->inverseTransformPoint(world) : world;
    v = localRotation_.inverse().rotate(v - localPosition_);
    // A flattened axis (scale 0) has no inverse; points on it map to 0.
    auto div = [](float a, float s) { return std::fabs(s) < 1e-12f ? 0.0f : a / s; };
    return {div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z)};
}

Vec3 Node::worldPosition() const {
    Node* up = parent();
    return up ? up->transformPoint(localPosition_) : localPosition_;
}

void Node::setWorldPosition(Vec3 p) {
    Node* up = parent();
    localPosition_ = up ? up->inverseTransformPoint(p) : p;
}

Quat Node::worldRotation() const {
    Node* up = parent();
    return up ? up->worldRotation() * localRotation_ : localRotation_;
}

void Node::attachComponent(std::shared_ptr<Component> component, bool runCreationHook) {
    Component* raw = component.get();
    raw->node_ = this;
    components_.push_back(std::move(component));
    scene_->noteChange();
    if (runCreationHook) raw->runCreationHook();
}

void Node::destroy() {
    if (destroyed_ || destroyPending_) return;
    destroyPending_ = true;
    scene_->requestDestroy(*this);
}

}  // namespace hm
