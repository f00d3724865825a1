// The live reload's eye on the module's files: their size and change time, looked at on the frame
// clock. A change is told once the files have stayed as they are for the settle time, so that a
// file still being written (the compiler writes the module in place) is not read half-way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hm {

class ModuleFileWatch {
public:
    struct Timing {
        double settleSeconds = 0.3;  // unchanged this long after the last change seen
        double pollSeconds = 0.1;    // between looks at the files
    };

    // `paths`: the module file first, then any that belong with it (its symbols). What they are
    // now is the state that nothing is told about.
    explicit ModuleFileWatch(std::vector<std::string> paths) : ModuleFileWatch(std::move(paths), Timing{}) {}
    ModuleFileWatch(std::vector<std::string> paths, Timing timing);

    // Called each frame with the frame time; true, once, when the files have changed and then
    // stayed as they are for the settle time. A change that leaves the module file missing or
    // empty is not told: a build that removes it first writes it again.
    bool poll(double now);

    const std::vector<std::string>& paths() const { return paths_; }

private:
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type changed{};
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> look() const;

    std::vector<std::string> paths_;
    Timing timing_;
    std::vector<Stamp> settled_;  // what was last told (or found at the start)
    std::vector<Stamp> moving_;   // what was seen last while a change settles
    bool changing_ = false;
    double changedAt_ = 0;
    double nextLook_ = 0;
};

}  // namespace hm
