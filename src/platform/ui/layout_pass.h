// The layout pass: once per frame, after the frame's hooks, tasks and destruction and before the
// frame is drawn, every layout group and content-size fitter of the scene's active nodes takes
// effect. Width first, then height (a wrapped text's height follows the width it was given):
// on each axis the sizes that nodes prefer are gathered from the leaves up, fitters take theirs,
// then each group sets its children's places and controlled sizes from the top down.
#pragma once

#include "platform/core/math.h"

namespace hm {

class Scene;
class Node;

// Lays out the whole scene. Returns the number of nodes that a group or fitter placed or sized.
std::size_t layoutScene(Scene& scene);
// Lays out one subtree (its top node is not placed by its parent's group).
std::size_t layoutSubtree(Node& top);

// The size a node prefers for its parent's layout: a layout element's override, else what its
// group's content needs, else its text's preferred size, else the size it has.
Vec2 preferredSizeOf(Node& node);

}  // namespace hm
