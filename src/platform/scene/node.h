// A scene node: a named element of the scene tree with an active flag (a hidden node hides its
// whole subtree), a parent, ordered children (drawing order: a node is drawn before its
// children, children in their order), components in the order they were added, a local
// placement (position, rotation, scale) and a UI rectangle (size, pivot and anchors).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace hm {

class Scene;

class Node : public Object {
public:
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    Scene* scene() const { return scene_; }
    Node* parent() const;  // null for a node at the top of the scene
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    std::size_t siblingIndex() const;
    // Moves the node behind its siblings, so it is drawn above them.
    void setAsLastSibling();
    void setAsFirstSibling() { setSiblingIndex(0); }
    // Moves the node to that place among its siblings (clamped to the last place).
    void setSiblingIndex(std::size_t index);
    // Moves the node under another parent (null: the top of the scene), as its last child; the
    // local placement is kept.
    void setParent(Node* parent);
    // The same, keeping the world position, rotation and (as far as it can) scale when asked.
    void setParent(Node* parent, bool keepWorldPlacement);

    Node* createChild(std::string name);
    // The direct child of that name (the first one), hidden or not.
    Node* findChild(std::string_view name) const;
    // A "/"-separated path of child names below this node ("Title/Text"), hidden nodes included.
    Node* find(std::string_view path) const;

    // Placement. World values follow the parent chain.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) { localRotation_ = q.normalized(); }
    // Turns the node by Euler angles (degrees) about its own axes.
    void rotate(Vec3 eulerDegrees);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }
    Vec3 worldPosition() const;
    void setWorldPosition(Vec3 p);
    Quat worldRotation() const;
    void setWorldRotation(Quat q);
    // The scale along the parent chain, rotations left out.
    Vec3 lossyScale() const;
    Vec3 transformPoint(Vec3 local) const;         // this node's space to world
    Vec3 inverseTransformPoint(Vec3 world) const;  // world to this node's space

    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) { pivot_ = p; }

    // UI rectangle placement against the parent's rectangle. The anchors are fractions of the
    // parent's rectangle (0,0 its lower left, 1,1 its upper right); the anchored position is the
    // pivot's offset from the anchors' reference point, and the size delta what the size adds to
    // the anchors' span. They are views of the local position and size: a later change of the
    // parent's size does not move or stretch the child.
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchors(Vec2 min, Vec2 max);  // keeps the anchored position and size delta
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);
    Vec2 sizeDelta() const;
    void setSizeDelta(Vec2 d);
    // The rectangle in the node's own space: lower left corner and size.
    Vec2 rectMin() const { return {-pivot_.x * size_.x, -pivot_.y * size_.y}; }

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attachComponent(std::move(c), true);
        return raw;
    }
    // Adds an already built component; runs its creation hook unless told not to (templates).
    void attachComponent(std::shared_ptr<Component> component, bool runCreationHook);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Asks for destruction of the node, its subtree and their components at the end of the frame.
    void destroy();

    // Depth-first, this node first, children in order; stops descending into hidden nodes when
    // activeOnly is set. Script code decides how deep a tree is, so the walk keeps its own stack
    // of levels instead of the thread's; each level reads its child count afresh, as a recursive
    // walk would.
    template <class F>
    void visit(F&& f, bool activeOnly) {
        if (activeOnly && !active_) return;
        f(*this);
        struct Level {
            Node* node;
            std::size_t next;
        };
        std::vector<Level> levels{{this, 0}};
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next >= level.node->children_.size()) {
                levels.pop_back();
                continue;
            }
            Node* c = level.node->children_[level.next++].get();
            if (activeOnly && !c->active_) continue;
            f(*c);
            levels.push_back({c, 0});
        }
    }

    // Takes the subtree down without one nested destructor call per level.
    ~Node() override;

private:
    friend class Scene;
    Node(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {}

    Scene* scene_;
    Node* parent_ = nullptr;  // the scene's hidden root for top-level nodes
    std::string name_;
    bool active_ = true;
    std::vector<std::shared_ptr<Node>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Vec2 size_{100, 100};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};

    Vec2 anchorReference() const;  // in the parent's space
    Vec2 parentSize() const;
};

}  // namespace hm
