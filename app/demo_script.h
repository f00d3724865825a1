// The demo's scripted input for the sample game: once the script module runs, a short sequence
// of presses and drags on the game's screens (open the line-up, pick heroes, scroll the hero
// list, drag a team card to another slot, switch the toggle, move the slider, save, go back),
// fed through the input API as a player's pointer would. Nodes are found by path below the
// "Canvas"; a step whose node does not come within a few seconds ends the sequence.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hm {

class Scene;
class Node;

class DemoScript {
public:
    DemoScript();
    // Runs the steps that are due at this frame time; true once the sequence has ended.
    bool advance(Scene& scene, double now);
    bool finished() const { return index_ >= steps_.size(); }
    std::size_t stepsDone() const { return index_; }

private:
    struct Step {
        std::string say;
        std::string path;        // the node acted on, below "Canvas"
        std::string dragToPath;  // for a drag: the node it ends on (empty: an offset)
        float dx = 0, dy = 0;    // the drag's offset when no end node is named
        bool drag = false;
        double pauseAfter = 0.5;
    };
    std::vector<Step> steps_;
    std::size_t index_ = 0;
    double nextAt_ = -1;
    double waitingSince_ = -1;
};

}  // namespace hm
