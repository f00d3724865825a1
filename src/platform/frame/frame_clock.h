// The frame clock: seconds since the application started and the number of the current frame.
// Both hold one value for the whole of a frame; the frame loop advances them at its start.
#pragma once

#include <cstdint>

namespace hm {

class FrameClock {
public:
    double time() const { return time_; }
    float deltaTime() const { return delta_; }
    std::uint64_t frame() const { return frame_; }

    void advance(double seconds) {
        if (seconds < 0) seconds = 0;
        time_ += seconds;
        delta_ = static_cast<float>(seconds);
        ++frame_;
    }

private:
    double time_ = 0;
    float delta_ = 0;
    std::uint64_t frame_ = 0;  // 0 until the first frame runs
};

}  // namespace hm
