// Node placement for the script module, twin of managed/HostApi/NodePlacement.cs: positions,
// rotations and scales, parent, children and sibling order, and point conversion. Vectors cross
// as pointers to the managed structs, whose layout is the host's (x, y, z).
#include <mono/metadata/object.h>

#include <climits>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "bindings/managed_quat.h"
#include "platform/scene/node.h"

namespace hm {

using bindings::bind;
using bindings::dom;
using bindings::nodeOrRaise;
using bindings::ManagedQuat;
using bindings::fromManaged;
using bindings::toManaged;

namespace {

// One entry point serves four vectors, picked by number. When the node cannot be resolved, *out is
// not written, so the caller's struct keeps whatever it held before the call.
void Node_GetVec3(std::int64_t h, int which, Vec3* out) {
    Node* n = nodeOrRaise(h);
    if (!n) return;
    switch (which) {
        case 0: *out = n->localPosition(); break;
        case 1: *out = n->worldPosition(); break;
        case 2: *out = n->localScale(); break;
        // Any number other than 0, 1 or 2 reads the lossy scale, so a new vector needs its own
        // case above this one.
        default: *out = n->lossyScale(); break;
    }
}
void Node_SetVec3(std::int64_t h, int which, const Vec3* v) {
    Node* n = nodeOrRaise(h);
    if (!n) return;
    switch (which) {
        case 0: n->setLocalPosition(*v); break;
        case 1: n->setWorldPosition(*v); break;
        case 2: n->setLocalScale(*v); break;
        // The lossy scale can be read but not set: number 3, like any other unlisted number, is
        // ignored here without an exception.
        default: break;
    }
}
// Only 0 means the local rotation and every other number the world one. Node_SetRotation splits
// the same way, so a number reads and writes the same rotation. The value passes through toManaged
// because scripts hold a ManagedQuat, not the host's type.
void Node_GetRotation(std::int64_t h, int which, ManagedQuat* out) {
    if (Node* n = nodeOrRaise(h)) *out = toManaged(which == 0 ? n->localRotation() : n->worldRotation());
}
void Node_SetRotation(std::int64_t h, int which, const ManagedQuat* q) {
    Node* n = nodeOrRaise(h);
    if (!n) return;
    if (which == 0)
        n->setLocalRotation(fromManaged(*q));
    else
        n->setWorldRotation(fromManaged(*q));
}
void Node_RotateEuler(std::int64_t h, const Vec3* e) {
    if (Node* n = nodeOrRaise(h)) n->rotate(*e);
}
MonoBoolean Node_ActiveInHierarchy(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n && n->activeInHierarchy();
}
int Node_ChildCount(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n ? static_cast<int>(n->childCount()) : 0;
}
MonoObject* Node_ChildAt(std::int64_t h, int index) {
    Node* n = nodeOrRaise(h);
    if (!n) return nullptr;
    // The sign is tested before the cast, since a negative int turns into a huge unsigned value.
    // With 3 children, indexes 0 to 2 pass, while -1 and 3 both raise.
    if (index < 0 || static_cast<std::size_t>(index) >= n->childCount()) {
        raiseIntoScript("InvalidOperationException", "GetChild: index " + std::to_string(index) + " is out of range for " +
                                                         std::to_string(n->childCount()) + " children of \"" + n->name() + "\"");
        // Leaving here keeps child() from being reached with an index outside the list.
        return nullptr;
    }
    return wrapHost(dom(), n->child(static_cast<std::size_t>(index)));
}
int Node_SiblingIndex(std::int64_t h) {
    Node* n = nodeOrRaise(h);
    return n ? static_cast<int>(n->siblingIndex()) : 0;
}
void Node_SetSibling(std::int64_t h, int index) {
    // A negative index means the first place: -1 becomes 0, where a bare cast would give the
    // largest size_t. The upper end is not limited here, so setSiblingIndex receives a large index
    // as it is.
    if (Node* n = nodeOrRaise(h)) n->setSiblingIndex(index < 0 ? 0 : static_cast<std::size_t>(index));
}
void Node_Reparent(std::int64_t h, std::int64_t parent, MonoBoolean keepWorld) {
    Node* n = nodeOrRaise(h);
    if (!n) return;
    // Handle 0 stands for no parent and gives a null p on purpose. The parent is looked up with
    // hostAs, not nodeOrRaise, so that the message below can say which of the two nodes is gone.
    Node* p = parent ? hostAs<Node>(parent) : nullptr;
    // Tells a parent that was asked for but no longer resolves from no parent at all. Without this
    // test a destroyed parent would look like handle 0, and the node would be given a null parent.
    if (parent && !p) {
        raiseIntoScript("NullReferenceException", "SetParent: the new parent is destroyed");
        return;
    }
    n->setParent(p, keepWorld);
}
void Node_Convert(std::int64_t h, MonoBoolean toWorld, const Vec3* p, Vec3* out) {
    // With toWorld set, the point is taken in the node's own space and comes out in world space;
    // otherwise it goes the other way. As in the getters, *out stays unwritten when the node
    // cannot be resolved.
    if (Node* n = nodeOrRaise(h)) *out = toWorld ? n->transformPoint(*p) : n->inverseTransformPoint(*p);
}

}  // namespace

void installNodePlacementBindings() {
    bind<Node_GetVec3>("Node::GetVec3");
    bind<Node_SetVec3>("Node::SetVec3");
    bind<Node_GetRotation>("Node::GetRotation");
    bind<Node_SetRotation>("Node::SetRotation");
    bind<Node_RotateEuler>("Node::RotateEuler");
    bind<Node_ActiveInHierarchy>("Node::ActiveInHierarchy");
    bind<Node_ChildCount>("Node::ChildCount");
    bind<Node_ChildAt>("Node::ChildAt");
    bind<Node_SiblingIndex>("Node::SiblingIndex");
    bind<Node_SetSibling>("Node::SetSibling");
    bind<Node_Reparent>("Node::Reparent");
    bind<Node_Convert>("Node::Convert");
}

}  // namespace hm
