// The frame clock: seconds since the application started and the number of the current frame.
// Both hold one value for the whole of a frame; the frame loop advances them at its start.
// Only the main thread advances the clock; any thread may read it.
#pragma once

#include <atomic>
#include <cstdint>

namespace hm {

class FrameClock {
public:
    double time() const { return time_.load(std::memory_order_relaxed); }
    float deltaTime() const { return delta_.load(std::memory_order_relaxed); }
    std::uint64_t frame() const { return frame_.load(std::memory_order_relaxed); }

    void advance(double seconds) {
        if (seconds < 0) seconds = 0;
        time_.store(time() + seconds, std::memory_order_relaxed);
        delta_.store(static_cast<float>(seconds), std::memory_order_relaxed);
        frame_.store(frame() + 1, std::memory_order_relaxed);
    }

private:
    std::atomic<double> time_{0};
    std::atomic<float> delta_{0};
    std::atomic<std::uint64_t> frame_{0};  // 0 until the first frame runs
};

}  // namespace hm
