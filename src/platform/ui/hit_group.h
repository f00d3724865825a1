// The group setting of a node: whether the node and all its children catch pointer hits.
// With blocksHits off, hits pass through the whole subtree to what lies below.
#pragma once

#include "platform/scene/component.h"

namespace hm {

class HitGroup : public Component {
public:
    bool blocksHits() const { return blocksHits_; }
    void setBlocksHits(bool on) { blocksHits_ = on; }

private:
    bool blocksHits_ = true;
};

}  // namespace hm
