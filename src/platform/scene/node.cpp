/*
 * Keeps the node tree and computes placement in it. A node owns its children through shared
 * pointers and points back to its parent with a plain pointer, and both sides are changed
 * together. Stored placement is local to the parent; world values are composed along the parent
 * chain on each call, with no cache to refresh. Anchored position and size delta are likewise
 * derived from the stored position and size. Changes to activity, order, parent or components are
 * reported to the scene with noteChange.
 */
#include "platform/scene/node.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene.h"

namespace hm {

namespace {

// Calls f for the node's chain of parents from the top of the scene down to the node itself:
// the order in which world placement is composed. The chain is gathered from the parent links
// (the first levels in place, any further ones in a vector), never by recursion.
template <class F>
void fromTop(const Node& node, F&& f) {
    // Chains of up to 32 nodes need no allocation. In a chain of 34 the array holds the node and
    // its 31 nearest ancestors, and the vector the two topmost, which is why the vector is run
    // first, backwards.
    constexpr std::size_t kNear = 32;
    const Node* nearest[kNear];
    std::size_t count = 0;
    std::vector<const Node*> further;
    for (const Node* up = &node; up; up = up->parent()) {
        if (count < kNear)
            nearest[count++] = up;
        else
            further.push_back(up);
    }
    for (auto it = further.rbegin(); it != further.rend(); ++it) f(**it);
    while (count > 0) f(*nearest[--count]);
}

}  // namespace

Node::~Node() {
    // The same order as member destruction with nested destructors: a node's components, then
    // its children one by one, each with its whole subtree. A child that something else still
    // holds keeps its subtree.
    components_.clear();
    // A stack in place of recursion, so that a very deep tree cannot exhaust the call stack.
    std::vector<std::shared_ptr<Node>> pending;
    auto takeChildren = [&](Node& n) {
        // Pushed in reverse, so the first child is popped first and its own children go before its
        // siblings.
        for (auto it = n.children_.rbegin(); it != n.children_.rend(); ++it) pending.push_back(std::move(*it));
        n.children_.clear();
    };
    takeChildren(*this);
    while (!pending.empty()) {
        std::shared_ptr<Node> n = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means this loop holds the last reference. Emptying the node here leaves its
        // own destructor nothing to walk when `n` goes out of scope.
        if (n.use_count() == 1) {
            n->components_.clear();
            takeChildren(*n);
        }
    }
}

bool Node::activeInHierarchy() const {
    // Follows the raw links, so the scene's hidden root counts as well, unlike in the placement
    // methods, which use parent().
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

void Node::setActive(bool active) {
    if (active_ != active) scene_->noteChange();
    active_ = active;
}

Node* Node::parent() const {
    // The scene's root is hidden from callers: a top node reports no parent, and the root's
    // placement does not enter world values.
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
    // Moves this node to the end and keeps the others in order: B in A, B, C, D gives A, C, D, B.
    if (it != sib.end()) std::rotate(it, it + 1, sib.end());
    scene_->noteChange();
}

void Node::setParent(Node* newParent) {
    // Null means the top of the scene, not detached.
    if (!newParent) newParent = scene_->root_.get();
    if (newParent == parent_ || !parent_ || newParent == this) return;
    // Would make a loop: this node is above the new parent. A node without children is above
    // none, so building a chain leaf by leaf needs no walk up the chain.
    if (!children_.empty())
        for (Node* n = newParent->parent_; n; n = n->parent_)
            if (n == this) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    // This copy keeps the node alive, as the old parent's list may hold the last reference to it.
    // The search relies on the rule that a node with a parent is in that parent's list.
    std::shared_ptr<Node> self = *it;
    sib.erase(it);
    newParent->children_.push_back(self);
    parent_ = newParent;
    scene_->noteChange();  // the new parent may be hidden
}

void Node::setParent(Node* newParent, bool keepWorldPlacement) {
    if (!keepWorldPlacement) return setParent(newParent);
    // World values must be read before the move, since they depend on the old parent. If the move
    // is refused, the same values are written back under the old one.
    Vec3 pos = worldPosition();
    Quat rot = worldRotation();
    Vec3 scale = lossyScale();
    setParent(newParent);
    setWorldPosition(pos);
    setWorldRotation(rot);
    Node* up = parent();
    Vec3 ps = up ? up->lossyScale() : Vec3{1, 1, 1};
    // World scale 3 under a parent scale of 2 gives a local 1.5. On a parent axis of scale 0 the
    // world value cannot be reached, and the number is stored undivided.
    auto div = [](float a, float s) { return std::fabs(s) < 1e-12f ? a : a / s; };
    localScale_ = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
}

void Node::setSiblingIndex(std::size_t index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    if (it == sib.end()) return;
    std::shared_ptr<Node> self = *it;
    sib.erase(it);
    // The index counts places after the node was taken out: moving A to 2 in A, B, C, D gives B,
    // C, A, D. Larger values mean last.
    if (index > sib.size()) index = sib.size();
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(index), self);
    scene_->noteChange();
}

Node* Node::createChild(std::string name) { return scene_->createNode(std::move(name), this); }

Node* Node::findChild(std::string_view name) const {
    // The first match in sibling order wins; a child that is no longer alive is passed over, so a
    // later one of the same name can be found.
    for (auto& c : children_)
        if (c->name_ == name && c->alive()) return c.get();
    return nullptr;
}

// Takes one name at a time, so "Panel/Icon" looks for Panel among the children and then for Icon
// in it. An empty part is looked up as an empty name; a leading slash does not mean the root.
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

// Multiplied on the right, so the turn is about the node's own axes after its present rotation.
void Node::rotate(Vec3 e) { setLocalRotation(localRotation_ * Quat::euler(e.x, e.y, e.z)); }

Vec3 Node::transformPoint(Vec3 p) const {
    // At each level scale comes first, then rotation, then translation; inverseTransformPoint
    // undoes them in reverse order and from the top down. With position 10, scale 2 and no
    // rotation, 3 becomes 16, and (16 - 10) / 2 gives 3 again.
    for (const Node* n = this; n; n = n->parent())
        p = n->localPosition_ + n->localRotation_.rotate(Vec3::scale(n->localScale_, p));
    return p;
}

Vec3 Node::inverseTransformPoint(Vec3 world) const {
    Vec3 v = world;
    fromTop(*this, [&](const Node& n) {
        v = n.localRotation_.inverse().rotate(v - n.localPosition_);
        // A flattened axis (scale 0) has no inverse; points on it map to 0.
        auto div = [](float a, float s) { return std::fabs(s) < 1e-12f ? 0.0f : a / s; };
        v = {div(v.x, n.localScale_.x), div(v.y, n.localScale_.y), div(v.z, n.localScale_.z)};
    });
    return v;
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
    Quat q;
    bool top = true;
    fromTop(*this, [&](const Node& n) {
        q = top ? n.localRotation_ : q * n.localRotation_;
        top = false;
    });
    return q;
}

void Node::setWorldRotation(Quat q) {
    Node* up = parent();
    // World rotation is the parent's times the local one, so the parent's inverse goes on the
    // left; the order matters for quaternions.
    setLocalRotation(up ? up->worldRotation().inverse() * q : q);
}

Vec3 Node::lossyScale() const {
    Vec3 s;
    bool top = true;
    // Multiplies the scales axis by axis and leaves rotations out, so under a rotated, unevenly
    // scaled parent it is not the full transform.
    fromTop(*this, [&](const Node& n) {
        s = top ? n.localScale_ : Vec3::scale(s, n.localScale_);
        top = false;
    });
    return s;
}

Vec2 Node::parentSize() const {
    Node* up = parent();
    return up ? up->size_ : Vec2{};
}

// The point, in the parent's space, that anchored positions are measured from. With a parent 200
// wide whose left edge is at -100, anchors 0 and 1 and pivot 0.25, x is -100 + 0.25 * 200 = -50; a
// local x of -30 is then an anchored 20.
Vec2 Node::anchorReference() const {
    Node* up = parent();
    Vec2 ps = parentSize();
    Vec2 lowerLeft = up ? up->rectMin() : Vec2{};
    // The pivot's place between the two anchors.
    float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    return {lowerLeft.x + ax * ps.x, lowerLeft.y + ay * ps.y};
}

void Node::setAnchors(Vec2 min, Vec2 max) {
    // Both values depend on the anchors and must be read before these change. Keeping them moves
    // or resizes the node: 100 wide with both anchors at 0.5 in a parent of 200, it becomes 300
    // wide with anchors 0 and 1.
    Vec2 pos = anchoredPosition(), delta = sizeDelta();
    anchorMin_ = min;
    anchorMax_ = max;
    setSizeDelta(delta);
    setAnchoredPosition(pos);
}

Vec2 Node::anchoredPosition() const {
    Vec2 ref = anchorReference();
    return {localPosition_.x - ref.x, localPosition_.y - ref.y};
}

void Node::setAnchoredPosition(Vec2 p) {
    Vec2 ref = anchorReference();
    localPosition_.x = ref.x + p.x;
    localPosition_.y = ref.y + p.y;
}

// The part of the size beyond the stretch between the anchors: 150 wide in a parent of 200 with
// anchors 0 and 1 gives -50. With equal anchors it is the size itself.
Vec2 Node::sizeDelta() const {
    Vec2 ps = parentSize();
    return {size_.x - (anchorMax_.x - anchorMin_.x) * ps.x, size_.y - (anchorMax_.y - anchorMin_.y) * ps.y};
}

void Node::setSizeDelta(Vec2 d) {
    Vec2 pos = anchoredPosition();
    Vec2 ps = parentSize();
    size_ = {d.x + (anchorMax_.x - anchorMin_.x) * ps.x, d.y + (anchorMax_.y - anchorMin_.y) * ps.y};
    setAnchoredPosition(pos);
}

void Node::attachComponent(std::shared_ptr<Component> component, bool runCreationHook) {
    Component* raw = component.get();
    // The link must be set before the hook, as onCreate may ask for its node or scene. A caller
    // that passes false has to run the hook itself once the instance is built.
    raw->node_ = this;
    components_.push_back(std::move(component));
    scene_->noteChange();
    if (runCreationHook) raw->runCreationHook();
}

void Node::destroy() {
    if (destroyed_ || destroyPending_) return;
    // Just marks the node and queues it; the flag keeps a repeated call from queueing it twice.
    destroyPending_ = true;
    scene_->requestDestroy(*this);
}

}  // namespace hm
