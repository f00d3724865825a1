// The scene: the tree of nodes with their components, the frame clock, the schedulers of
// stepwise tasks and timed repetitions, and the messages posted to its nodes by name.
// Destruction that nodes and components ask for is collected here and carried out in the frame
// loop's last phase.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame/frame_clock.h"
#include "platform/input/input.h"
#include "platform/scene/node.h"
#include "platform/scene/node_messages.h"
#include "platform/tasks/repetition_scheduler.h"
#include "platform/tasks/task_scheduler.h"

namespace hm {

class PointerEventSystem;

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A new node at the top of the scene, or under the given parent, as its last child.
    Node* createNode(std::string name, Node* parent = nullptr);
    // The nodes at the top of the scene, in order.
    const std::vector<std::shared_ptr<Node>>& roots() const;
    // The first active node of that name, depth-first in drawing order; hidden subtrees are not
    // searched.
    Node* find(std::string_view name) const;

    const FrameClock& clock() const { return clock_; }
    FrameClock& clock() { return clock_; }
    TaskScheduler& tasks() { return tasks_; }
    RepetitionScheduler& repetitions() { return repetitions_; }
    Input& input() { return input_; }
    // The delivery of pointer events to this scene (set by its frame loop; none without one).
    PointerEventSystem* pointerEvents() const { return pointerEvents_; }
    void setPointerEvents(PointerEventSystem* p) { pointerEvents_ = p; }
    NodeMessages& messages() { return *messages_; }
    // For posters on other threads that may outlive the scene: posting to the queue of a scene
    // that is gone is harmless.
    std::shared_ptr<NodeMessages> sharedMessages() const { return messages_; }

    // Every component of active nodes, depth-first in drawing order, components in their order.
    void collectActiveComponents(std::vector<std::shared_ptr<Component>>& out) const;
    // The same as plain pointers, for the frame loop: they stay valid until the frame's
    // destruction phase, since nothing is freed before it.
    void collectActiveComponents(std::vector<Component*>& out) const;
    // Every component, hidden nodes included.
    void collectAllComponents(std::vector<std::shared_ptr<Component>>& out) const;

    // Frame phase: carries out the destruction asked for so far (and any asked for meanwhile).
    void processDestruction();
    // Destroys every node at once (the end of the application).
    void destroyAll();

    std::size_t pendingDestructionCount() const { return destroyQueue_.size(); }

    // Counts the changes of the tree (nodes or components added, moved, hidden, shown or
    // destroyed), so that the frame loop can keep the active components it collected until the
    // next change.
    const std::uint64_t& changeEpoch() const { return changeEpoch_; }
    void noteChange() { ++changeEpoch_; }

private:
    friend class Node;
    friend class Component;
    void requestDestroy(Object& object);
    void finalizeComponent(Component& c);
    void finalizeSubtree(Node& n);

    FrameClock clock_;
    TaskScheduler tasks_{clock_};
    RepetitionScheduler repetitions_{clock_};
    Input input_;
    PointerEventSystem* pointerEvents_ = nullptr;
    std::shared_ptr<NodeMessages> messages_ = std::make_shared<NodeMessages>();
    std::shared_ptr<Node> root_;
    std::vector<std::weak_ptr<Object>> destroyQueue_;
    std::uint64_t changeEpoch_ = 0;
};

}  // namespace hm
