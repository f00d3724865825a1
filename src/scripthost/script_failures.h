// Failures of script code that the host runs on its own initiative (per-frame methods, stepwise
// tasks, timed actions, callbacks). Each is an error line naming the script class and method.
// Failures are counted per method (the call site): the first few different failures of a method
// are logged in full with their traces cut to a sane length; every later one of that method is
// counted, and "<method> failed again, N times in the last T s" is written at most once a minute
// while it goes on, however its exceptions' texts change. Safe to use from any thread.
#pragma once

#include <functional>
#include <string>

namespace hm {

// `where` names the script method ("Hollowmere_HotFix.Game.GameScreen.OnFrame"); `description`
// is the managed exception's text with its stack trace.
void reportScriptFailure(const std::string& where, const std::string& description);

// The clock the counting is measured on, in seconds (the script scene's frame time once a
// module runs; a steady clock before).
void setScriptFailureClock(std::function<double()> now);
// Forgets what was counted (a new module starts afresh).
void forgetScriptFailures();

// The description cut to its first lines, each of a bounded length, with a note of what was left.
std::string cutScriptTrace(const std::string& description);

}  // namespace hm
