// A line-up card that the player drags across the screen and drops on a line-up slot (a node
// named "SortTeamBoxGird") or on another card. While dragged it follows the pointer and lets
// pointer hits pass to what lies below; dropped anywhere else it jumps back to where the drag
// began.
#pragma once

#include <array>
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"
#include "platform/scene/node.h"
#include "platform/ui/text.h"

namespace hm {

class HitGroup;

class MoveTeamItem : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
public:
    static constexpr const char* kSlotName = "SortTeamBoxGird";

    Ref<hm::Text> nameAndLv;
    std::array<Ref<Node>, 5> Starts;
    int order = 0;
    Vec3 originalPosition{};

    void onBeginDrag(PointerEvent& e) override;
    void onDrag(PointerEvent& e) override;
    void onEndDrag(PointerEvent& e) override;

protected:
    void onCreate() override;

private:
    void catchHits(bool on);
    Ref<Node> rectTransform;
    Ref<HitGroup> canvasGroup;
};

}  // namespace hm
