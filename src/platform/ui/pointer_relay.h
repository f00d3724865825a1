// The pointer-event relay: a list of entries, each an event kind with its listeners. When a
// pointer event (a press, a drag, hover or the wheel) reaches the node, the listeners of every
// entry of that kind run, entries in order. The relay takes only the kinds it has entries for;
// other kinds travel on up the tree.
#pragma once

#include <functional>
#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/component.h"

namespace hm {

class PointerEventRelay : public Component,
                          public PointerDownHandler,
                          public PointerUpHandler,
                          public PointerClickHandler,
                          public BeginDragHandler,
                          public DragHandler,
                          public EndDragHandler,
                          public PointerEnterHandler,
                          public PointerExitHandler,
                          public ScrollHandler {
public:
    using Listener = std::function<void(PointerEvent&)>;
    struct Entry {
        PointerEventKind kind;
        std::vector<Listener> listeners;
    };

    std::vector<Entry>& entries() { return entries_; }
    // Appends a new entry of that kind with one listener.
    void addEntry(PointerEventKind kind, Listener listener);

    bool handlesPointer(PointerEventKind kind) const override;
    void onPointerDown(PointerEvent& e) override { relay(e, PointerEventKind::PointerDown); }
    void onPointerUp(PointerEvent& e) override { relay(e, PointerEventKind::PointerUp); }
    void onPointerClick(PointerEvent& e) override { relay(e, PointerEventKind::PointerClick); }
    void onBeginDrag(PointerEvent& e) override { relay(e, PointerEventKind::BeginDrag); }
    void onDrag(PointerEvent& e) override { relay(e, PointerEventKind::Drag); }
    void onEndDrag(PointerEvent& e) override { relay(e, PointerEventKind::EndDrag); }
    void onPointerEnter(PointerEvent& e) override { relay(e, PointerEventKind::PointerEnter); }
    void onPointerExit(PointerEvent& e) override { relay(e, PointerEventKind::PointerExit); }
    void onScroll(PointerEvent& e) override { relay(e, PointerEventKind::Scroll); }

private:
    void relay(PointerEvent& e, PointerEventKind kind);
    std::vector<Entry> entries_;
};

}  // namespace hm
