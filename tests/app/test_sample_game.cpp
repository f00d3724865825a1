// The sample module's game end to end: a phone's first start against the sample update server,
// whose update brings the line-up screen's resource bundles, then the demo's scripted input on
// the game's screens, and a second start that restores what was saved.
#include <gtest/gtest.h>

#include "app/demo_script.h"
#include "launcher/app_const.h"
#include "platform/resources/resource_bundle.h"
#include "platform/scene/node.h"
#include "platform/system/files.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "support/client.h"
#include "support/sample_site.h"
#include "support/transfer_wait.h"
#include "tools/dev_server/dev_http_server.h"
#include "network/network.h"
#include "support/nginx_server.h"
#include "support/sim_channel.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

struct SampleGame : ::testing::Test, test::SampleSite {
    std::unique_ptr<test::Client> client;

    SampleGame() {
        client = std::make_unique<test::Client>(PlatformKind::Android);
        device().installLocation = HM_SIM_DIR "/android/base.apk";
    }
    ~SampleGame() override { client.reset(); }
    bool logged(const std::string& s) { return client->log->contains(s); }
    bool run(const std::function<bool()>& until) { return test::runUntil(*client->world, until, 30); }
    Node* find(const std::string& path) { return client->scene().find("Canvas")->find(path); }

    // Confirms the update offer by pressing its button, as a player would.
    bool acceptUpdate() {
        PromptUI* offer = nullptr;
        bool shown = run([&] {
            std::vector<std::shared_ptr<Component>> all;
            client->scene().collectActiveComponents(all);
            for (auto& c : all)
                if (auto* p = dynamic_cast<PromptUI*>(c.get()); p && p->buttonNode() && p->buttonNode()->activeInHierarchy())
                    offer = p;
            return offer != nullptr;
        });
        if (!shown) return false;
        Vec3 at = offer->buttonNode()->worldPosition();
        client->scene().input().pressPointer({at.x, at.y});
        client->scene().input().releasePointer({at.x, at.y});
        return true;
    }
};

TEST_F(SampleGame, TheLineupScreenPlaysThroughAndItsStateComesBack) {
    client->start();
    ASSERT_TRUE(acceptUpdate());
    ASSERT_TRUE(run([&] { return logged("Lineup: ready"); })) << ::testing::PrintToString(client->log->texts(LogLevel::Error));
    EXPECT_TRUE(logged("Lineup: ready with 8 heroes, team [-, -, -]"));

    DemoScript script;
    ASSERT_TRUE(run([&] { return script.advance(client->scene(), client->world->now()); }));
    client->world->runFor(2);
    EXPECT_EQ(script.stepsDone(), 10u);
    for (const char* line :
         {"Lineup: the line-up screen", "Lineup: Aldric joins slot 1", "Lineup: Eirik joins slot 2", "Lineup: Gunnar is locked",
          "Lineup: Aldric moves to slot 3, team [-, Eirik, Aldric]", "Lineup: auto battle on", "Lineup: music volume 20",
          "Lineup: saved team [-, Eirik, Aldric]", "Lineup: the main screen"})
        EXPECT_TRUE(logged(line)) << line;
    EXPECT_TRUE(client->log->texts(LogLevel::Error).empty()) << client->log->texts(LogLevel::Error)[0];
    // The hero list's cards sit in a row across the middle of its view, one for each hero in
    // view and the margin, in the heroes' order.
    Node* heroList = find("LineupScreen/HeroList");
    Node* cards = find("LineupScreen/HeroList/Content");
    ASSERT_EQ(cards->childCount(), 8u);
    for (std::size_t i = 0; i < cards->childCount(); ++i) {
        EXPECT_FLOAT_EQ(cards->child(i)->worldPosition().y, heroList->worldPosition().y) << i;
        if (i > 0) {
            EXPECT_FLOAT_EQ(cards->child(i)->worldPosition().x - cards->child(i - 1)->worldPosition().x, 160) << i;
        }
    }
    // The locked hero is grayed out; the stamina counter has been counting.
    Node* locked = find("LineupScreen/HeroList/Content")->child(6);
    ASSERT_NE(locked->getComponent<Image>()->material(), nullptr);
    EXPECT_EQ(locked->getComponent<Image>()->material()->name, "Shader/Unlit_ShaderGray");
    EXPECT_NE(find("MainScreen/Stamina")->getComponent<Text>()->text(), "Stamina 0/10");

    // A second start restores the team, the toggle and the slider.
    client->world = std::make_unique<test::World>();
    client->log->clear();
    client->start();
    ASSERT_TRUE(run([&] { return logged("Lineup: ready"); }));
    EXPECT_TRUE(logged("Lineup: ready with 8 heroes, team [-, Eirik, Aldric]"));
    EXPECT_TRUE(find("LineupScreen/AutoBattle")->getComponent<Toggle>()->isOn());
    EXPECT_EQ(find("LineupScreen/Volume")->getComponent<Slider>()->value(), 20);
}

TEST_F(SampleGame, AMissingOrDamagedBundleIsRefusedByNameAndTheGameGoesOn) {
    client->start();
    ASSERT_TRUE(acceptUpdate());
    ASSERT_TRUE(run([&] { return logged("Lineup: ready with 8 heroes"); }));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        const char* says;
    } cases[] = {
        {"damaged", [](const std::string& f) { files::writeAtomic(f, std::string_view("PK not a zip any more")); },
         "the resource bundle lineup.bundle is not a readable zip file"},
        {"missing", [](const std::string& f) { files::removeFile(f); }, "the resource bundle lineup.bundle is missing"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceBundle::unloadAll();  // a new process would have none loaded
        c.spoil(client->writable.path() + "/hollowmere/bundles/lineup.bundle");
        client->world = std::make_unique<test::World>();
        client->log->clear();
        client->start();
        ASSERT_TRUE(run([&] { return logged("Lineup: ready"); }));
        EXPECT_TRUE(logged(c.says));
        EXPECT_TRUE(logged("Lineup: ready with 0 heroes"));
        client->world->frames(30);  // the main screen goes on
        EXPECT_NE(find("MainScreen/Stamina")->getComponent<Text>()->text(), "Stamina 0/10");
    }
}

// The waiting indicators on screen now.
int waitingIndicators(Scene& scene) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](auto& c) { return dynamic_cast<WaitUI*>(c.get()); }));
}

// The launcher's indicator ends its wait when the module starts; the connect's indicator, to a
// game server that is not there, ends with the connect. Never two at once.
TEST_F(SampleGame, OneWaitingIndicatorAtATimeGoneWhenItsWaitEnds) {
    test::SimChannel channel(client->world->loop, test::scenarioWith(false, 0.1));
    const int savedPort = Network::_Gateway_Port;
    Network::_Gateway_Port = test::freeLoopbackPort();  // nothing listens there
    int most = 0;
    auto watch = [&](const std::string& until) {
        return run([&] {
            most = std::max(most, waitingIndicators(client->scene()));
            return logged(until);
        });
    };
    client->start();
    ASSERT_TRUE(acceptUpdate());
    EXPECT_TRUE(watch("GameSession: connecting through the gateway"));
    client->world->frames(2);
    EXPECT_EQ(waitingIndicators(client->scene()), 1);  // the connect's, alone
    EXPECT_TRUE(run([&] {
        most = std::max(most, waitingIndicators(client->scene()));
        return waitingIndicators(client->scene()) == 0;
    })) << "a waiting indicator stays after its wait ended";
    EXPECT_LE(most, 1);
    Network::_Gateway_Port = savedPort;
}

}  // namespace
}  // namespace hm
