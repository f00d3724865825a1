/*
 * Repetitions wait in a priority queue ordered by due time, and each is also listed with its
 * owning component. Cancelling marks the shared record and drops it from the owner's list;
 * runDue() discards the marked record when it reaches the top of the queue. A step may therefore
 * add or cancel repetitions, its own included, while runDue() works through the queue.
 */
#include "platform/tasks/repetition_scheduler.h"

#include <cmath>
#include <exception>
#include <limits>

#include "platform/frame/frame_clock.h"
#include "platform/scene/component.h"
#include "platform/system/log.h"

namespace hm {

void RepetitionScheduler::add(Component& owner, std::string name, float delay, float interval,
                              std::function<void()> step) {
    if (!owner.alive() || !step) return;
    auto r = std::make_shared<Repetition>();
    r->owner = &owner;
    r->name = std::move(name);
    r->step = std::move(step);
    r->next = clock_.time() + static_cast<double>(delay);
    r->interval = static_cast<double>(interval);
    r->order = nextOrder_++;
    owner.work().repetitions.push_back(r);
    queue_.push(std::move(r));
}

void RepetitionScheduler::cancel(Component& owner, const std::string& name) {
    if (!owner.work_) return;
    auto& list = owner.work_->repetitions;
    for (auto& r : list)
        if (r->name == name) r->cancelled = true;
    std::erase_if(list, [](auto& r) { return r->cancelled; });
}

void RepetitionScheduler::cancelAllOf(Component& owner) {
    if (!owner.work_) return;
    for (auto& r : owner.work_->repetitions) r->cancelled = true;
    owner.work_->repetitions.clear();
}

bool RepetitionScheduler::has(const Component& owner, const std::string& name) const {
    if (!owner.work_) return false;
    for (auto& r : owner.work_->repetitions)
        if (r->name == name && !r->cancelled) return true;
    return false;
}

void RepetitionScheduler::runDue() {
    const double now = clock_.time();
    const std::uint64_t frame = clock_.frame();
    while (!queue_.empty()) {
        auto r = queue_.top();
        if (r->cancelled) {
            queue_.pop();
            continue;
        }
        // The top has the earliest due time, so nothing behind it is due either.
        if (r->next > now) break;
        queue_.pop();
        if (r->frame != frame) {
            r->frame = frame;
            r->runsInFrame = 0;
        }
        ++r->runsInFrame;
        try {
            r->step();
        } catch (const std::exception& e) {
            Log::error("timed repetition \"" + r->name + "\" failed: " + e.what());
        } catch (...) {
            Log::error("timed repetition \"" + r->name + "\" failed");
        }
        if (r->cancelled) continue;
        // Counting from the old due time keeps the grid: with a due time of 1.0, an interval of
        // 0.5 and now at 2.1, the step runs for 1.0, 1.5 and 2.0, then waits for 2.5.
        if (r->interval > 0)
            r->next += r->interval;
        else
            r->next = std::nextafter(now, std::numeric_limits<double>::infinity());
        // At the cap the remaining backlog is dropped: the smallest time after now ends this
        // frame's catching up and starts a new grid.
        if (r->runsInFrame >= kMaxRunsPerFrame && r->next <= now)
            r->next = std::nextafter(now, std::numeric_limits<double>::infinity());
        queue_.push(std::move(r));
    }
}

}  // namespace hm
