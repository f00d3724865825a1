#include "scripthost/script_failures.h"

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/system/log.h"

namespace hm {

namespace {

constexpr double kWindowSeconds = 60;
constexpr std::size_t kTraceLines = 16;
constexpr std::size_t kLineLength = 300;
constexpr std::size_t kKinds = 512;       // failing methods remembered before starting afresh
constexpr std::size_t kFullReports = 3;   // different failures of one method written out in full

// Counted per failing method (the call site), whatever its exceptions say: a text that changes
// every frame is still one failure repeating.
struct Count {
    double lastLine = 0;   // when a line about this method's failures was last written
    long sinceLine = 0;    // repeats counted since then
    std::set<std::string> reported;  // the first lines written out in full
};

struct State {
    std::mutex lock;
    std::map<std::string, Count> kinds;
    std::function<double()> now;
};

State& state() {
    static State s;
    return s;
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::string cutScriptTrace(const std::string& description) {
    std::istringstream in(description);
    std::string line, out;
    std::size_t kept = 0, left = 0;
    while (std::getline(in, line)) {
        if (kept == kTraceLines) {
            ++left;
            continue;
        }
        if (line.size() > kLineLength) line.replace(kLineLength, std::string::npos, "…");
        if (kept) out += '\n';
        out += line;
        ++kept;
    }
    if (left) out += "\n  … " + std::to_string(left) + " more lines";
    return out;
}

void setScriptFailureClock(std::function<double()> now) {
    std::lock_guard guard(state().lock);
    state().now = std::move(now);
}

void forgetScriptFailures() {
    std::lock_guard guard(state().lock);
    state().kinds.clear();
}

void reportScriptFailure(const std::string& where, const std::string& description) {
    State& s = state();
    std::string line;
    {
        std::lock_guard guard(s.lock);
        const double now = s.now ? s.now() : steadySeconds();
        auto it = s.kinds.find(where);
        const std::string first = firstLine(description);
        if (it == s.kinds.end()) {
            if (s.kinds.size() >= kKinds) s.kinds.clear();
            s.kinds[where] = Count{now, 0, {first}};
            line = "script module: " + where + " failed: " + cutScriptTrace(description);
        } else if (!it->second.reported.contains(first) && it->second.reported.size() < kFullReports) {
            it->second.reported.insert(first);
            line = "script module: " + where + " failed: " + cutScriptTrace(description);
        } else {
            Count& c = it->second;
            ++c.sinceLine;
            if (now - c.lastLine < kWindowSeconds) return;
            long seconds = std::lround(now - c.lastLine);
            line = "script module: " + where + " failed again, " + std::to_string(c.sinceLine) +
                   (c.sinceLine == 1 ? " time" : " times") + " in the last " + std::to_string(seconds) + " s";
            c.lastLine = now;
            c.sinceLine = 0;
        }
    }
    Log::error(line);
}

}  // namespace hm
