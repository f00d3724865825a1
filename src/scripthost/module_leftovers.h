// What a module leaves in the scene, told from the start scene's own: the nodes and components
// there before the module's first code ran are the start scene's; any other was made by the
// module or for it (a template it instantiated, a panel or indicator it asked for, a component it
// added to a node of the start scene) and goes when the module is replaced.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace hm {

class Object;
class Scene;

class ModuleLeftovers {
public:
    // Takes the scene as it is now as the start scene's own (a later call changes nothing).
    void recordStartScene(const Scene& scene);
    bool recorded() const { return recorded_; }
    // Asks for the destruction, at the end of the frame, of every node that was not there (with
    // what lies below it) and of every component that was not there on the nodes that stay.
    // Returns how many nodes and components it asked to destroy.
    std::size_t clear(Scene& scene) const;

private:
    bool theStartScenes(const Object& object) const;

    bool recorded_ = false;
    // By address, with a weak reference: an object made later at the address of one that is gone
    // is not the start scene's.
    std::unordered_map<const Object*, std::weak_ptr<const Object>> startScene_;
};

}  // namespace hm
