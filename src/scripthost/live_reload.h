// Live reload of the desktop module: watches the module file and its symbols on the frame clock
// (module_file_watch.h) and, once a change has settled, reads both, tries the image the way a
// load would (module_trial.h) and hands one that passes to `replace`. One that does not pass is
// named in one log line with the reason, and the running module goes on as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scripthost/module_file_watch.h"

namespace hm {

class LiveReload {
public:
    using Replace = std::function<void(std::vector<std::uint8_t> image, std::vector<std::uint8_t> symbols)>;
    struct Entry {
        std::string type;    // the module's entry type, by its full name
        std::string method;  // its static method that takes the canvas
    };

    LiveReload(std::string moduleFile, std::string symbolFile, Entry entry, Replace replace,
               ModuleFileWatch::Timing timing = {});

    // Each frame with the frame time, outside any call into script code (a frame-start service).
    void poll(double now);

    std::uint64_t replacements() const { return replacements_; }  // images handed to `replace`
    std::uint64_t refusals() const { return refusals_; }          // changes that were not loaded

private:
    ModuleFileWatch watch_;
    Entry entry_;
    Replace replace_;
    std::uint64_t replacements_ = 0;
    std::uint64_t refusals_ = 0;
};

}  // namespace hm
