/*
 * Empties the input queue once a frame and derives the back key's state from what was in it.
 */
#include "platform/input/input.h"

namespace hm {

std::vector<Input::Raw> Input::beginFrame() {
    backDown_ = backUp_ = false;
    std::vector<Raw> events;
    events.swap(queue_);
    for (auto& e : events) {
        // A repeated press while held gives no new edge.
        if (e.kind == RawKind::BackPress && !backHeld_) {
            backDown_ = true;
            backHeld_ = true;
        } else if (e.kind == RawKind::BackRelease && backHeld_) {
            backUp_ = true;
            backHeld_ = false;
        }
    }
    return events;
}

}  // namespace hm
