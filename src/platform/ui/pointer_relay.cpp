#include "platform/ui/pointer_relay.h"

namespace hm {

void PointerEventRelay::addEntry(PointerEventKind kind, Listener listener) {
    entries_.push_back(Entry{kind, {std::move(listener)}});
}

bool PointerEventRelay::handlesPointer(PointerEventKind kind) const {
    for (auto& e : entries_)
        if (e.kind == kind) return true;
    return false;
}

void PointerEventRelay::relay(PointerEvent& e, PointerEventKind kind) {
    // Listeners may add entries; run the ones present when the event arrived.
    auto entries = entries_;
    for (auto& entry : entries)
        if (entry.kind == kind)
            for (auto& l : entry.listeners) l(e);
}

}  // namespace hm
