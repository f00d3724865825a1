// UI rectangle placement for the script module, twin of managed/HostApi/RectPlacement.cs:
// anchors, pivot, size delta, anchored position and size of a node's rectangle.
#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/node.h"

namespace hm {

using bindings::bind;
using bindings::nodeOrRaise;

namespace {

// Numbers 0 to 4 each name one property and any other number reads the size. *out is left as it
// was when the node cannot be resolved.
void Node_GetVec2(std::int64_t h, int which, Vec2* out) {
    Node* n = nodeOrRaise(h);
    if (!n) return;
    switch (which) {
        case 0: *out = n->anchorMin(); break;
        case 1: *out = n->anchorMax(); break;
        case 2: *out = n->pivot(); break;
        case 3: *out = n->sizeDelta(); break;
        case 4: *out = n->anchoredPosition(); break;
        default: *out = n->size(); break;
    }
}
void Node_SetVec2(std::int64_t h, int which, const Vec2* v) {
    Node* n = nodeOrRaise(h);
    if (!n) return;
    // Numbers 0 and 1, which read the anchors in Node_GetVec2, have no case here and are ignored,
    // because the anchors are set together through Node_SetAnchors. The size needs exactly 5,
    // although reading accepts any unlisted number for it.
    switch (which) {
        case 2: n->setPivot(*v); break;
        case 3: n->setSizeDelta(*v); break;
        case 4: n->setAnchoredPosition(*v); break;
        case 5: n->setSize(*v); break;
        default: break;
    }
}
// Both corners go in with one call, so a script changing both does not pass through a state with
// the new minimum and the old maximum.
void Node_SetAnchors(std::int64_t h, const Vec2* min, const Vec2* max) {
    if (Node* n = nodeOrRaise(h)) n->setAnchors(*min, *max);
}

}  // namespace

void installRectPlacementBindings() {
    bind<Node_GetVec2>("Node::GetVec2");
    bind<Node_SetVec2>("Node::SetVec2");
    bind<Node_SetAnchors>("Node::SetAnchors");
}

}  // namespace hm
