#include "app/demo_script.h"

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/system/log.h"

namespace hm {

DemoScript::DemoScript() {
    auto click = [](std::string say, std::string path, double pause = 0.5) {
        Step s;
        s.say = std::move(say);
        s.path = std::move(path);
        s.pauseAfter = pause;
        return s;
    };
    auto drag = [](std::string say, std::string path, std::string to, float dx, float dy) {
        Step s;
        s.say = std::move(say);
        s.path = std::move(path);
        s.dragToPath = std::move(to);
        s.dx = dx;
        s.dy = dy;
        s.drag = true;
        return s;
    };
    steps_ = {
        click("open the line-up", "MainScreen/LineupButton", 2.0),
        click("pick the first hero", "LineupScreen/HeroList/Content/HeroCard"),
        drag("scroll the hero list", "LineupScreen/HeroList", "", -300, 0),
        click("pick a hero further on", "LineupScreen/HeroList/Content/HeroCard#4"),
        click("try the locked hero", "LineupScreen/HeroList/Content/HeroCard#6"),
        drag("move the first team card to the third slot", "LineupScreen/Team/HeroCard", "LineupScreen/Team/SortTeamBoxGird#2", 0, 0),
        click("switch auto battle", "LineupScreen/AutoBattle"),
        drag("turn the music down", "LineupScreen/Volume", "", -90, 0),
        click("save the line-up", "LineupScreen/SaveBtn", 2.0),
        click("back to the main screen", "LineupScreen/BackBtn", 2.0),
    };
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
        for (auto& c : n->children())
            if (c->alive() && !c->destroyPending() && c->name() == part && which-- == 0) {
                found = c.get();
                break;
            }
        n = found;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return n && n->activeInHierarchy() ? n : nullptr;
}
Vec2 screenOf(const Node& n) {
    Vec3 p = n.worldPosition();
    return {p.x, p.y};
}
}  // namespace

bool DemoScript::advance(Scene& scene, double now) {
    if (finished()) return true;
    if (nextAt_ < 0) nextAt_ = now + 0.5;  // let the first screen settle
    if (now < nextAt_) return false;
    const Step& s = steps_[index_];
    Node* target = findPath(scene, s.path);
    Node* end = s.dragToPath.empty() ? nullptr : findPath(scene, s.dragToPath);
    if (!target || (!s.dragToPath.empty() && !end)) {
        if (waitingSince_ < 0) waitingSince_ = now;
        if (now - waitingSince_ > 5) {
            Log::error("demo: " + s.path + " is not on screen; the scripted input ends");
            index_ = steps_.size();
        }
        return finished();
    }
    waitingSince_ = -1;
    Log::info("demo: " + s.say);
    Input& in = scene.input();
    Vec2 from = screenOf(*target);
    if (s.drag) {
        Vec2 to = end ? screenOf(*end) : Vec2{from.x + s.dx, from.y + s.dy};
        in.pressPointer(from);
        for (int i = 1; i <= 6; ++i) {
            float t = static_cast<float>(i) / 6;
            in.movePointer({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        in.releasePointer(to);
    } else {
        in.pressPointer(from);
        in.releasePointer(from);
    }
    nextAt_ = now + s.pauseAfter;
    ++index_;
    return finished();
}

}  // namespace hm
