/*
 * Plays a list of steps against the scene, at most one per call of advance(). A step passes three
 * gates in order: the pause after the step before it, its awaited state, and its nodes being
 * found; then it presses, drags or runs its own action, and index_ moves on. Pauses and the wait
 * for a node count frame time, the wait for a state real time. A failure puts index_ at the end,
 * so finished() holds after a full run and after a failed one, and failure() tells them apart.
 */
#include "app/demo_script.h"

#include <cstdio>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"

namespace hm {

DemoScript::Step DemoScript::click(std::string say, std::string path, double pause) {
    Step s;
    s.say = std::move(say);
    s.path = std::move(path);
    s.pauseAfter = pause;
    return s;
}

DemoScript::Step DemoScript::dragTo(std::string say, std::string path, std::string to) {
    Step s = click(std::move(say), std::move(path));
    s.dragToPath = std::move(to);
    s.drag = true;
    return s;
}

DemoScript::Step DemoScript::dragBy(std::string say, std::string path, float dx, float dy) {
    Step s = click(std::move(say), std::move(path));
    s.dx = dx;
    s.dy = dy;
    s.drag = true;
    return s;
}

// Has no path, so it presses nothing: it is done once `until` holds, and with no pause the next
// step may act on the next call.
DemoScript::Step DemoScript::await(std::string phase, std::function<bool()> until, double limitSeconds) {
    Step s;
    s.awaited = std::move(phase);
    s.until = std::move(until);
    s.limitSeconds = limitSeconds;
    s.pauseAfter = 0;
    return s;
}

// Indexes count from 0, so HeroCard#4 is the fifth card. The BackBtn press is left to the
// constructor, so steps added after these start on the line-up screen.
std::vector<DemoScript::Step> DemoScript::lineupSteps() {
    return {
        click("open the line-up", "MainScreen/LineupButton", 2.0),
        click("pick the first hero", "LineupScreen/HeroList/Content/HeroCard"),
        dragBy("scroll the hero list", "LineupScreen/HeroList", -300, 0),
        click("pick a hero further on", "LineupScreen/HeroList/Content/HeroCard#4"),
        click("try the locked hero", "LineupScreen/HeroList/Content/HeroCard#6"),
        dragTo("move the first team card to the third slot", "LineupScreen/Team/HeroCard", "LineupScreen/Team/SortTeamBoxGird#2"),
        click("switch auto battle", "LineupScreen/AutoBattle"),
        dragBy("turn the music down", "LineupScreen/Volume", -90, 0),
        click("save the line-up", "LineupScreen/SaveBtn", 2.0),
    };
}

DemoScript::DemoScript() : steps_(lineupSteps()) {
    steps_.push_back(click("back to the main screen", "LineupScreen/BackBtn", 2.0));
}

namespace {
// "A/B#2/C": the child B with index 2 among the children named B (0 when no index is given).
Node* findPath(Scene& scene, const std::string& path) {
    Node* n = scene.find("Canvas");
    std::size_t at = 0;
    while (n && at <= path.size()) {
        std::size_t slash = path.find('/', at);
        std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        std::size_t which = 0;
        if (auto hash = part.find('#'); hash != std::string::npos) {
            which = std::stoul(part.substr(hash + 1));
            part = part.substr(0, hash);
        }
        Node* found = nullptr;
        // `which` drops only when the name matches, so #2 passes over two children and takes the
        // third. Children being destroyed are not counted, inactive ones are.
        for (auto& c : n->children())
            if (c->alive() && !c->destroyPending() && c->name() == part && which-- == 0) {
                found = c.get();
                break;
            }
        n = found;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    // A node that exists but is not active counts as not found, so the step goes on waiting for
    // it.
    return n && n->activeInHierarchy() ? n : nullptr;
}
// World x and y go to the pointer unchanged, so the scene and the input must share one coordinate
// system.
Vec2 screenOf(const Node& n) {
    Vec3 p = n.worldPosition();
    return {p.x, p.y};
}
}  // namespace

void DemoScript::fail(std::string why) {
    Log::error("demo: " + why + "; the scripted input ends");
    failure_ = std::move(why);
    index_ = steps_.size();
    awaiting_ = false;
}

bool DemoScript::advance(Scene& scene, double now) {
    if (finished()) return true;
    if (nextAt_ < 0) nextAt_ = now + 0.5;  // let the first screen settle
    if (now < nextAt_) return false;
    const Step& s = steps_[index_];
    if (s.until && !s.until()) {
        // Waiting on a state that comes over the network: bounded by real time, since the frames
        // run on a clock of their own.
        auto real = std::chrono::steady_clock::now();
        // The limit runs from the first call that finds the state missing. stoodStill() moves this
        // start on, so a 20 s pause leaves a 30 s limit whole.
        if (!awaiting_) awaiting_ = true, awaitSince_ = real;
        // Asked before the limit is checked, so a known reason ends the wait at once and is the
        // one reported.
        if (s.failure)
            if (std::string why = s.failure(); !why.empty()) {
                fail(why);
                return true;
            }
        if (real - awaitSince_ > std::chrono::duration<double>(s.limitSeconds)) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", s.limitSeconds);
            fail(s.awaited + " did not come within " + limit + " s");
        }
        return finished();
    }
    awaiting_ = false;
    Node* target = s.path.empty() ? nullptr : findPath(scene, s.path);
    Node* end = s.dragToPath.empty() ? nullptr : findPath(scene, s.dragToPath);
    // A step without paths passes straight through. Otherwise the lookup is repeated on each call,
    // and the wait ends after 5 s of frame time.
    if ((!s.path.empty() && !target) || (!s.dragToPath.empty() && !end)) {
        if (waitingSince_ < 0) waitingSince_ = now;
        if (now - waitingSince_ > 5) fail((target ? s.dragToPath : s.path) + " is not on screen");
        return finished();
    }
    waitingSince_ = -1;
    if (!s.say.empty()) Log::info("demo: " + s.say);
    Input& in = scene.input();
    if (s.act) {
        s.act(scene);
    } else if (target && s.drag) {
        Vec2 from = screenOf(*target);
        Vec2 to = end ? screenOf(*end) : Vec2{from.x + s.dx, from.y + s.dy};
        in.pressPointer(from);
        // The last move lands on the end point before the release. A drag by -300 from x = 600
        // moves to 550, 500 and so on down to 300.
        for (int i = 1; i <= 6; ++i) {
            float t = static_cast<float>(i) / 6;
            in.movePointer({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        in.releasePointer(to);
    } else if (target) {
        Vec2 from = screenOf(*target);
        in.pressPointer(from);
        in.releasePointer(from);
    }
    if (s.acted) s.acted();
    nextAt_ = now + s.pauseAfter;
    ++index_;
    return finished();
}

}  // namespace hm
