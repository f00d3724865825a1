// Shows the launcher's panels in the terminal until a window exists: the waiting indicator's
// text, the progress panel as a bar with its text and percentage, and a prompt's title, text
// and button label. One line per change; on a terminal the progress bar is redrawn in place on
// a line of its own (log lines print above it), until the launcher's next step begins (a launch
// event): the bar then stays as a line and the step's log lines follow.
// With a simulated channel it also shows the channel's exit dialog as a panel, and it maps the
// keys typed into the terminal: Escape is the device's back key, Enter presses the update offer's
// button ("[Enter]" beside its label), and Enter (or "y") confirms the channel's exit dialog and
// "n" closes it.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/terminal_keys.h"
#include "launcher/launch_events.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace hm {

class Scene;
class SimulatedChannelSdk;

class TerminalView {
public:
    TerminalView(std::FILE* out, bool redrawInPlace);
    ~TerminalView() { finish(); }
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;
    // Looks at the panels on screen and prints what changed since the last look.
    void observe(const Scene& scene);
    // Ends a progress bar that is being redrawn, so the next output starts on a fresh line.
    void finish();

    // The simulated channel whose exit dialog the view shows and the keys answer (null: none).
    void showChannel(std::shared_ptr<SimulatedChannelSdk> channel) { channel_ = std::move(channel); }
    // Main thread, before the frame's input is taken.
    void handleKeys(const std::vector<TypedKey>& keys, Scene& scene);
    static constexpr const char* kExitDialogLine = "[channel] Exit the game? | [Enter] exit  [n] stay";

    static constexpr int kBarWidth = 30;

private:
    void show(const std::string& line, bool isBar);

    std::FILE* out_;
    bool redraw_;
    bool barOpen_ = false;
    bool dialogShown_ = false;
    std::shared_ptr<SimulatedChannelSdk> channel_;
    std::map<const void*, std::pair<Ref<Component>, std::string>> last_;
    Subscription launcher_;  // last: it calls into the view
};

}  // namespace hm
