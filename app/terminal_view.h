// Shows the launcher's panels in the terminal until a window exists: the waiting indicator's
// text, the progress panel as a bar with its text and percentage, and a prompt's title, text
// and button label. One line per change; on a terminal the progress bar is redrawn in place.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace hm {

class Scene;

class TerminalView {
public:
    TerminalView(std::FILE* out, bool redrawInPlace) : out_(out), redraw_(redrawInPlace) {}
    // Looks at the panels on screen and prints what changed since the last look.
    void observe(const Scene& scene);
    // Ends a progress bar that is being redrawn, so the next output starts on a fresh line.
    void finish();

    static constexpr int kBarWidth = 30;

private:
    void show(const std::string& line, bool isBar);

    std::FILE* out_;
    bool redraw_;
    bool barOpen_ = false;
    std::map<const void*, std::pair<Ref<Component>, std::string>> last_;
};

}  // namespace hm
