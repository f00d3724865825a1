// Finding what lies under a screen point, and turning a screen point into a point on a node's
// plane. A node catches pointer hits when it is active, carries a drawn element (text, image,
// raw image) that catches hits, no group setting on it or above it lets hits pass, and the point
// falls inside its rectangle as placed on the screen. The topmost such node, in drawing order
// (later siblings and children above), is the hit. Below a node with a rectangle mask, only points
// inside the mask's rectangle can hit.
#pragma once

#include <optional>

#include "platform/core/math.h"

namespace hm {

class Scene;
class Node;
class Camera;

Node* hitTest(const Scene& scene, Vec2 screen, const Camera* camera = nullptr);

// Whether the screen point falls inside the node's rectangle (placement included).
bool rectContains(const Node& node, Vec2 screen, const Camera* camera = nullptr);

// The world point on the plane of the node's rectangle under the screen point: the ray from the
// camera (or, with none, straight into the screen) meets the plane. None when it does not.
std::optional<Vec3> screenToPlane(const Node& node, Vec2 screen, const Camera* camera = nullptr);

}  // namespace hm
