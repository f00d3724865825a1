// Timed repetitions: a named step of a component that runs first after a delay and then again
// at a fixed interval, until it is cancelled by name or the component is destroyed. Registering
// the same step again adds a second repetition beside the first.
//
// Timing: the due times lie on a fixed grid (start + delay + k * interval). In the repetitions
// phase of a frame every repetition runs once for each due time that the frame clock has
// passed, so the count per second follows the interval whatever the frame rate; runs of
// different repetitions happen in the order of their due times. An interval of 0 or less runs
// the step once per frame. Catching up is capped at 1000 runs per frame for one repetition.
// A step that throws is logged and keeps its repetition.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace hm {

class Component;
class FrameClock;

struct Repetition {
    Component* owner = nullptr;
    std::string name;
    std::function<void()> step;
    double next = 0;
    double interval = 0;
    std::uint64_t order = 0;  // registration order, for ties
    std::uint64_t frame = 0;  // the frame of the latest run
    int runsInFrame = 0;
    bool cancelled = false;
};

class RepetitionScheduler {
public:
    explicit RepetitionScheduler(const FrameClock& clock) : clock_(clock) {}

    void add(Component& owner, std::string name, float delay, float interval, std::function<void()> step);
    void cancel(Component& owner, const std::string& name);
    void cancelAllOf(Component& owner);
    bool has(const Component& owner, const std::string& name) const;

    // Frame phase: runs every repetition that is due.
    void runDue();

    static constexpr int kMaxRunsPerFrame = 1000;

private:
    struct Later {
        bool operator()(const std::shared_ptr<Repetition>& a, const std::shared_ptr<Repetition>& b) const {
            return a->next != b->next ? a->next > b->next : a->order > b->order;
        }
    };

    const FrameClock& clock_;
    std::priority_queue<std::shared_ptr<Repetition>, std::vector<std::shared_ptr<Repetition>>, Later> queue_;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace hm
