// A rectangle mask: the node's descendants catch pointer hits only inside the node's own
// rectangle, as a scroll view's viewport shows its content only there.
#pragma once

#include "platform/scene/component.h"

namespace hm {

class RectMask : public Component {};

}  // namespace hm
