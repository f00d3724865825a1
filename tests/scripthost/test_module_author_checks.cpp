// Script component mistakes whose code never runs, named as warnings when the module loads:
// constructor code and field initialisers, and near misses of the lifecycle names.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/system/files.h"
#include "scripthost/desktop_start.h"
#include "scripthost/module_author_checks.h"
#include "scripthost/script_runtime.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

// The tests compare whole lines, so a change of wording in the host must be made here too. If only
// this prefix went stale, warnings() would return nothing and a module expected to be silent would
// pass unnoticed; the modules with expected warnings are what would fail.
const std::string kMark = "script host: warning: ";
const std::string kWhy = ", which never runs: the host creates script components without running constructors";

// Keeps the full text in log order, so comparing the result with a list also fails on a repeated,
// extra or reordered warning.
std::vector<std::string> warnings(const std::vector<CaptureLogSink::Line>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines)
        if (l.text.find(kMark) != std::string::npos) out.push_back(l.text);
    return out;
}

TEST(ModuleAuthorTraps, EachIsNamedOnceAtLoadAndTheModuleStillRuns) {
    Desktop d(testModule("Traps"));
    ASSERT_TRUE(d.run([&] { return d.logged("Clean: OnFrame ran, made 3"); }));
    // Gives a wrongly named method frames in which it could run, before the checks below that it
    // did not.
    d.client->world->frames(3);
    const std::string game = kMark + "Hollowmere_HotFix.Game.";
    // In log order. Listed`1 is the runtime's name for a generic type with one type parameter.
    const std::vector<std::string> want = {
        game + "Initialised initialises count, title, Level in its constructor" + kWhy + " (set them in OnCreate)",
        game + "Constructed has code in its constructor" + kWhy + " (move it to OnCreate)",
        game + "Misspelt.OnFrme looks like the lifecycle method OnFrame but is not it, so it never runs",
        game + "LowerCase.onFrame looks like the lifecycle method OnFrame but is not it, so it never runs",
        game + "Listed`1 initialises size in its constructor" + kWhy + " (set them in OnCreate)",
    };
    EXPECT_EQ(warnings(d.client->log->lines()), want);
    for (auto& w : d.client->log->texts(LogLevel::Error)) EXPECT_EQ(w.find("Clean"), std::string::npos) << w;
    // What the warnings say: none of that code ran, and the module went on.
    EXPECT_TRUE(d.logged("Initialised: count 0 title null level 0"));
    EXPECT_FALSE(d.logged("Constructed: constructor ran"));
    EXPECT_FALSE(d.logged("OnFrme ran"));
    EXPECT_FALSE(d.logged("onFrame ran"));
    EXPECT_TRUE(d.logged("traps: all added"));
}

TEST(ModuleAuthorTraps, OnlyNearMissesOfALifecycleNameAreNamed) {
    // Method name to the lifecycle name it should be taken for; empty means no warning, as for the
    // exact names. Case is ignored and small slips count: OnDestroyed, two letters longer than
    // OnDestroy, is named, while OnFrameEnd, three longer than OnFrame, is not.
    const std::map<std::string_view, std::string_view> cases = {
        {"OnFrme", "OnFrame"},       {"onFrame", "OnFrame"},     {"ONFRAME", "OnFrame"},
        {"OnFarme", "OnFrame"},      {"OnFrames", "OnFrame"},    {"Frame", "OnFrame"},
        {"OnCreat", "OnCreate"},     {"oncreated", "OnCreate"},  {"OnFirstRn", "OnFirstRun"},
        {"OnFristRun", "OnFirstRun"}, {"OnDestory", "OnDestroy"}, {"OnDestroyed", "OnDestroy"},
        {"OnFrame", ""},             {"OnCreate", ""},           {"OnFirstRun", ""},
        {"OnDestroy", ""},           {"OnClick", ""},            {"Refresh", ""},
        {"OnUpdate", ""},            {"Update", ""},             {"Start", ""},
        {"OnFrameEnd", ""},          {"OnDestroyAll", ""},       {"OnEnable", ""},
        {"get_Frames", ""},          {"<OnCreate>b__0", ""},     {"", ""},
    };
    for (auto& [method, life] : cases) EXPECT_EQ(missedLifecycleName(method), life) << method;
}

// The sample module and every other test module load without a warning; the one that shows that
// a component's constructor does not run gets the warning for it.
TEST(ModuleAuthorTraps, TheOtherModulesGetNoWarning) {
    std::map<std::string, std::vector<std::string>> modules = {{std::string(HM_MANAGED_DIR), {}}};
    // Traps is left out because its warnings are checked above.
    for (auto& entry : std::filesystem::directory_iterator(HM_TEST_MODULES_DIR))
        if (std::filesystem::exists(entry.path() / "Hollowmere_HotFix.dll") && entry.path().filename() != "Traps")
            modules[entry.path().string()] = {};
    // Without this a wrong or empty folder would leave little to load and the test would still
    // pass.
    ASSERT_GT(modules.size(), 15u);
    // Replaces the empty list set in the loop, which needs testModule to spell the path exactly as
    // the directory entry does; otherwise the module is loaded twice and the silent entry fails.
    modules[testModule("Components")] = {
        kMark + "Hollowmere_HotFix.Game.Panel initialises marker in its constructor" + kWhy + " (set them in OnCreate)"};
    test::Client c(PlatformKind::Other);  // no module loading of its own
    c.start();
    for (auto& [dir, want] : modules) {
        // Each comparison must see the lines of its own module only.
        c.log->clear();
        {
            // The scope ends the domain before the log is read, so each module gets a domain of
            // its own.
            ScriptDomain domain;
            domain.LoadAssembly(files::readBytes(dir + "/Hollowmere_HotFix.dll"));
        }
        EXPECT_EQ(warnings(c.log->lines()), want) << dir;
    }
}

}  // namespace
}  // namespace hm
