#include "platform/input/hit_test.h"

#include <vector>

#include "platform/input/pointer_events.h"
#include "platform/scene/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/hit_group.h"
#include "platform/ui/rect_mask.h"

namespace hm {

namespace {

Ray rayFor(Vec2 screen, const Camera* camera) {
    if (camera) return camera->screenPointToRay(screen);
    return Ray{{screen.x, screen.y, -1000.0f}, {0, 0, 1}};
}

bool catchesHits(const Node& n) {
    for (auto& c : n.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->alive() && g->catchesHits()) return true;
    return false;
}

bool passesHits(const Node& n) {
    for (auto& c : n.components())
        if (auto* g = dynamic_cast<HitGroup*>(c.get()); g && g->alive() && !g->blocksHits()) return true;
    return false;
}

bool masks(const Node& n) {
    for (auto& c : n.components())
        if (dynamic_cast<RectMask*>(c.get()) && c->alive()) return true;
    return false;
}

// Depth-first in drawing order, the last match the topmost. The walk keeps its own stack of
// levels: script code decides how deep a tree is.
Node* search(const Scene& scene, Vec2 screen, const Camera* camera) {
    struct Level {
        const Node* node;  // null for the top of the scene
        bool passing;      // a group setting on the node or above it lets hits pass
        std::size_t next;
    };
    Node* found = nullptr;
    std::vector<Level> levels{{nullptr, false, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        std::size_t count = level.node ? level.node->childCount() : scene.roots().size();
        if (level.next >= count) {
            levels.pop_back();
            continue;
        }
        Node& n = level.node ? *level.node->child(level.next) : *scene.roots()[level.next];
        ++level.next;
        if (!n.activeSelf() || !n.alive()) continue;
        bool passing = level.passing || passesHits(n);
        if (!passing && catchesHits(n) && rectContains(n, screen, camera)) found = &n;
        if (masks(n) && !rectContains(n, screen, camera)) continue;  // its children show only inside it
        levels.push_back({&n, passing, 0});
    }
    return found;
}

float cross(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

}  // namespace

bool rectContains(const Node& node, Vec2 screen, const Camera* camera) {
    auto onPlane = screenToPlane(node, screen, camera);
    if (!onPlane) return false;
    // Work in the node's own plane: corners of the rectangle against the point, both in world.
    Vec2 size = node.size(), pivot = node.pivot();
    float x0 = -pivot.x * size.x, x1 = (1 - pivot.x) * size.x;
    float y0 = -pivot.y * size.y, y1 = (1 - pivot.y) * size.y;
    Vec3 c[4] = {node.transformPoint({x0, y0, 0}), node.transformPoint({x1, y0, 0}),
                 node.transformPoint({x1, y1, 0}), node.transformPoint({x0, y1, 0})};
    // Project onto the plane's dominant axes so that a tilted rectangle still has area.
    Vec3 normal = node.worldRotation().rotate({0, 0, 1});
    auto flat = [&](Vec3 v) -> Vec2 {
        float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
        if (az >= ax && az >= ay) return {v.x, v.y};
        if (ay >= ax) return {v.x, v.z};
        return {v.y, v.z};
    };
    Vec2 p = flat(*onPlane);
    Vec2 q[4] = {flat(c[0]), flat(c[1]), flat(c[2]), flat(c[3])};
    bool anyPos = false, anyNeg = false, anyArea = false;
    for (int i = 0; i < 4; ++i) {
        float s = cross(q[i], q[(i + 1) % 4], p);
        if (s > 0) anyPos = true;
        if (s < 0) anyNeg = true;
        if (cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]) != 0) anyArea = true;
    }
    return anyArea && !(anyPos && anyNeg);
}

std::optional<Vec3> screenToPlane(const Node& node, Vec2 screen, const Camera* camera) {
    Vec3 normal = node.worldRotation().rotate({0, 0, 1});
    return intersectPlane(rayFor(screen, camera), node.worldPosition(), normal, camera != nullptr);
}

Node* hitTest(const Scene& scene, Vec2 screen, const Camera* camera) { return search(scene, screen, camera); }

}  // namespace hm
