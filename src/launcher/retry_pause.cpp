/*
 * Keeps one entry per failed path; its pause runs 1, 2, 4, 8, 16, 32, then 60 seconds, as 64
 * exceeds the cap.
 */
#include "launcher/retry_pause.h"

#include <algorithm>

namespace hm {

bool RetryPause::pausing(const std::string& path, double now) const {
    auto it = entries_.find(path);
    return it != entries_.end() && now < it->second.until;
}

double RetryPause::failed(const std::string& path, double now) {
    Entry& e = entries_[path];
    e.pause = e.pause == 0 ? kFirst : std::min(e.pause * 2, kCap);
    e.until = now + e.pause;
    return e.pause;
}

}  // namespace hm
