/*
 * Moves a card with the pointer and decides at the drop whether it stays. The start of a drag
 * records the position and switches the card's own hits off, each move projects the pointer onto
 * the card's plane, and the end looks at the node that was hit. Assigning the card to a slot is
 * not done here.
 */
#include "ui/drag/move_team_item.h"

#include "platform/input/hit_test.h"
#include "platform/system/log.h"
#include "platform/ui/hit_group.h"

namespace hm {

void MoveTeamItem::onCreate() {
    Node* n = node();
    rectTransform = n;
    canvasGroup = n->getComponent<HitGroup>();
    if (!canvasGroup) canvasGroup = n->addComponent<HitGroup>();  // the card needs its group setting
    originalPosition = n->worldPosition();
    if (Node* name = n->findChild("NameText")) nameAndLv = name->getComponent<hm::Text>();
    if (!nameAndLv) Log::error("MoveTeamItem: the card \"" + n->name() + "\" has no text child \"NameText\"");
    for (int i = 0; i < 5; ++i) {
        // Array index and node name differ by one: Starts[0] is "StartNode/node1", Starts[4] is
        // "StartNode/node5".
        std::string path = "StartNode/node" + std::to_string(i + 1);
        Starts[static_cast<std::size_t>(i)] = n->find(path);
        if (!Starts[static_cast<std::size_t>(i)])
            Log::error("MoveTeamItem: the card \"" + n->name() + "\" has no child \"" + path + "\"");
    }
}

void MoveTeamItem::catchHits(bool on) {
    if (auto* g = canvasGroup.get()) g->setBlocksHits(on);
}

void MoveTeamItem::onBeginDrag(PointerEvent&) {
    // Otherwise the card under the pointer would be hit itself, and onEndDrag could not see the
    // slot below.
    catchHits(false);
    originalPosition = node()->worldPosition();
    node()->setAsLastSibling();
    Log::info("OnBeginDrag = &&&&&&&&&&&&&&&&&&&&");
}

void MoveTeamItem::onDrag(PointerEvent& e) {
    Log::info("OnDrag = %%%%%%%%%%%");
    // When the pointer has no point on the plane, the card stays where it was.
    if (auto p = screenToPlane(*node(), e.position, e.pressCamera)) node()->setWorldPosition(*p);
}

void MoveTeamItem::onEndDrag(PointerEvent& e) {
    Log::info("OnEndDrag = %%%%%%%%%%%");
    Node* target = e.hit.get();
    if (target && target->name() == kSlotName) {
        Log::info("移动至物品格子上");
        catchHits(true);
        return;
    }
    // Cards are recognised by sharing this card's name, so they must be named alike.
    if (target && target->name() == node()->name() && target != node()) {
        Log::info("移动至包裹中的其它物品上");
        catchHits(true);
        return;
    }
    // Also reached when nothing was hit. Like the branches above, it restores hits, without which
    // the card could not be picked up again.
    node()->setWorldPosition(originalPosition);
    catchHits(true);
}

}  // namespace hm
