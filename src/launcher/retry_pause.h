// Spacing of the attempts at a file that keeps failing, so that a missing file or a server that
// is down costs a request now and then instead of one every frame from every phone: after each
// failure the next attempt waits a pause that doubles from one second up to a minute, and a
// success forgets the file. Times are frame times in seconds.
#pragma once

#include <map>
#include <string>

namespace hm {

class RetryPause {
public:
    static constexpr double kFirst = 1.0;
    static constexpr double kCap = 60.0;

    // True while the pause after the file's latest failure has not run out.
    bool pausing(const std::string& path, double now) const;
    // Records a failed attempt that ended at `now`; returns the pause before the next one.
    double failed(const std::string& path, double now);
    void succeeded(const std::string& path) { entries_.erase(path); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        double pause = 0;
        double until = 0;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace hm
