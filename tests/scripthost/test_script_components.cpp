// Script components as the host keeps them: what AddComponent<T> accepts, and what becomes of
// components, tasks and callbacks of a module when a second load replaces it or they retire.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "scripthost/desktop_start.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_runtime.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

TEST(ScriptComponents, AddComponentRefusesWhatCannotBeAScriptComponent) {
    Desktop d(testModule("AddTypes"));
    ASSERT_TRUE(d.run([&] { return d.logged("types done"); }));
    struct Case {
        const char* what;
        const char* type;
    } refused[] = {
        {"string", "System.String"},           {"array", "System.Int32[]"},
        {"delegate", "System.Action"},         {"abstract", "Hollowmere_HotFix.Game.Half"},
        {"plain class", "Hollowmere_HotFix.Game.NotABehaviour"},
        {"host node", "Hollowmere.Host.Node"}, {"launcher", "Hollowmere.Host.AppStart"},
        {"session", "Hollowmere.Host.Network"}, {"launcher by type", "Hollowmere.Host.AppStart"},
    };
    for (auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(d.logged(std::string("refused ") + c.what + ": AddComponent: " + c.type));
    }
    EXPECT_TRUE(d.logged("added script component: Hollowmere_HotFix.Game.Whole"));
    EXPECT_TRUE(d.logged("Whole created"));
    EXPECT_TRUE(d.logged("added host component: Hollowmere.Host.Text"));
    EXPECT_EQ(d.count("launcher: LoadHotFixAssembly"), 1);  // no second boot
    d.client->world->frames(3);
    EXPECT_EQ(d.client->scene().find("Types")->getComponents<ScriptBehaviour>().size(), 1u);
}

TEST(ScriptComponents, ASecondLoadEndsTheOldModulesComponentsTasksAndCallbacks) {
    Desktop d(testModule("Reload"));
    ASSERT_TRUE(d.run([&] { return d.logged("Load1 frame"); }));
    std::uint64_t first = AppStart::instance->appdomain->generation();

    AppStart::instance->SetStartUpdata("", {}, {});  // the update path ends in a second load
    ASSERT_TRUE(d.run([&] { return d.logged("Load2 frame"); }));
    EXPECT_GT(AppStart::instance->appdomain->generation(), first);
    EXPECT_FALSE(ScriptDomain::live(first));
    EXPECT_EQ(d.count("Load1 task finally"), 1);
    EXPECT_EQ(d.count("Load1 OnDestroy"), 1);
    int load1Frames = d.count("Load1 frame");

    Node* loads = d.client->scene().find("Loads");
    ASSERT_NE(loads, nullptr);
    auto* button = loads->getComponent<Button>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->clickListenerCount(), 2u);  // the old module's listener is still held
    button->click();
    button->click();
    d.client->world->runFor(2);  // the queued actions come due

    EXPECT_EQ(d.count("Load1 frame"), load1Frames);
    EXPECT_EQ(d.count("clicked by Load2"), 2);
    EXPECT_FALSE(d.logged("clicked by Load1"));
    EXPECT_TRUE(d.logged("queued for Load2"));
    EXPECT_FALSE(d.logged("queued for Load1"));
    // One line for each callback of the old module, however often it is called.
    EXPECT_EQ(d.count("belongs to an unloaded script module (generation " + std::to_string(first) + ")"), 2);
    EXPECT_EQ(loads->findChild("Load1")->getComponents<ScriptBehaviour>().size(), 0u);
    EXPECT_EQ(d.count("Load2 task finally"), 0);
}

TEST(ScriptComponents, ARetiredComponentIsNotCalledAgainWhileItsDomainIsLive) {
    Desktop d(testModule("Reload"));
    ASSERT_TRUE(d.run([&] { return d.logged("Load1 frame"); }));
    d.client->world->frames(8);  // a still tree
    retireScriptComponents(AppStart::instance->appdomain->generation());
    EXPECT_EQ(d.count("Load1 OnDestroy"), 1);
    int frames = d.count("Load1 frame");
    d.client->world->frames(8);
    EXPECT_EQ(d.count("Load1 frame"), frames);
    EXPECT_EQ(d.count("Ticker.OnFrame"), 0);  // no call through the handle it let go
}

}  // namespace
}  // namespace hm
