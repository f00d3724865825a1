// The demo's scripted input: a sequence of steps played through the input API as a player would
// (presses and drags on nodes found by path below the "Canvas", the back key, or an action of
// the demo's own), each of which may first wait for a state it needs (logged in, the line-up
// from the server shown, the exit dialog open). A node that does not come within a few seconds
// of frame time ends the sequence; a state that does not come within its limit of real time
// (it hangs on the network) ends it too, with the failure naming the phase that did not come.
// The default sequence plays the sample game's line-up screen (open it, pick heroes, scroll the
// hero list, drag a team card to another slot, switch the toggle, move the slider, save, go back).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace hm {

class Scene;
class Node;

class DemoScript {
public:
    struct Step {
        std::string say;         // logged as "demo: <say>" when the step acts
        std::string path;        // the node acted on, below "Canvas" (empty: no node)
        std::string dragToPath;  // for a drag: the node it ends on (empty: an offset)
        float dx = 0, dy = 0;    // the drag's offset when no end node is named
        bool drag = false;
        double pauseAfter = 0.5;  // frame time before the next step
        // A state the step waits for before it acts, and the phase named when it does not come
        // within `limitSeconds` of real time.
        std::function<bool()> until;
        std::string awaited;
        double limitSeconds = 30;
        std::function<std::string()> failure;  // non-empty: the awaited state cannot come, and why
        bool overNetwork = false;              // the awaited state comes over the network
        std::function<void(Scene&)> act;       // what the step does instead of a press
        std::function<void()> acted;           // told once the step has acted
    };
    static Step click(std::string say, std::string path, double pause = 0.5);
    static Step dragTo(std::string say, std::string path, std::string to);
    static Step dragBy(std::string say, std::string path, float dx, float dy);
    static Step await(std::string phase, std::function<bool()> until, double limitSeconds = 30);
    // The line-up screen's steps, the saving press included.
    static std::vector<Step> lineupSteps();

    DemoScript();  // lineupSteps(), then back to the main screen
    explicit DemoScript(std::vector<Step> steps) : steps_(std::move(steps)) {}

    // Runs the steps that are due at this frame time; true once the sequence has ended.
    bool advance(Scene& scene, double now);
    bool finished() const { return index_ >= steps_.size(); }
    std::size_t stepsDone() const { return index_; }
    // The current step waits for a state (which may hang on the network).
    bool awaiting() const { return awaiting_; }
    // ... for one that comes over the network.
    bool awaitingNetwork() const { return awaiting_ && !finished() && steps_[index_].overNetwork; }
    // Time the demo stood still (a pause for a key) does not count against a wait's limit.
    void stoodStill(std::chrono::steady_clock::duration d) { awaitSince_ += d; }
    // Why the sequence ended early ("" when it ran through or still runs).
    const std::string& failure() const { return failure_; }

private:
    void fail(std::string why);
    std::vector<Step> steps_;
    std::size_t index_ = 0;
    double nextAt_ = -1;
    double waitingSince_ = -1;
    bool awaiting_ = false;
    std::chrono::steady_clock::time_point awaitSince_{};
    std::string failure_;
};

}  // namespace hm
