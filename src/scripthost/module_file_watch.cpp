/*
 * Polls the files' stamps on the caller's clock and tells of a change only once it has settled.
 * Each look is compared with the baseline or, while a change is under way, with the look before
 * it, and any difference restarts the settle time. Stamps that hold become the new baseline even
 * when poll returns false for a missing or empty module file.
 */
#include "scripthost/module_file_watch.h"

#include <system_error>

namespace hm {

namespace fs = std::filesystem;

ModuleFileWatch::ModuleFileWatch(std::vector<std::string> paths, Timing timing)
    : paths_(std::move(paths)), timing_(timing) {
    settled_ = look();
}

std::vector<ModuleFileWatch::Stamp> ModuleFileWatch::look() const {
    std::vector<Stamp> out;
    out.reserve(paths_.size());
    for (const auto& p : paths_) {
        Stamp s;
        std::error_code ec;
        auto status = fs::status(p, ec);
        if (!ec && fs::is_regular_file(status)) {
            s.exists = true;
            s.size = fs::file_size(p, ec);
            if (ec) s.size = 0;
            s.changed = fs::last_write_time(p, ec);
            if (ec) s.changed = {};
        }
        out.push_back(s);
    }
    return out;
}

bool ModuleFileWatch::poll(double now) {
    // Frame times are sums of steps: a look due at 1.3 s may come at 1.2999999.
    constexpr double kSlack = 1e-6;
    if (now + kSlack < nextLook_) return false;
    nextLook_ = now + timing_.pollSeconds;
    std::vector<Stamp> seen = look();
    if (seen != (changing_ ? moving_ : settled_)) {
        changing_ = true;
        moving_ = std::move(seen);
        changedAt_ = now;
        return false;
    }
    // With the default timing, a change last seen at 1.0 s is told at the first look from 1.3 s
    // on.
    if (!changing_ || now - changedAt_ + kSlack < timing_.settleSeconds) return false;
    changing_ = false;
    settled_ = std::move(seen);
    return !settled_.empty() && settled_.front().exists && settled_.front().size > 0;
}

}  // namespace hm
