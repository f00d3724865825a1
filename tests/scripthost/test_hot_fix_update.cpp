// The hot fix end to end on the sample tree: its newest release carries a newer build of the
// sample module, and a simulated phone that takes the update runs the downloaded code (its title
// line says which build it is), on Android and on iPhone; the next start runs it again without
// downloading anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/scene/scene.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "support/client.h"
#include "support/prompts.h"
#include "support/sample_site.h"
#include "support/transfer_wait.h"
#include "platform/ui/text.h"
#include "ui/panels/prompt_ui.h"

namespace hm {
namespace {

const char* kUpdateModule = HM_MANAGED_DIR "/update/Hollowmere_HotFix.dll";
const char* kPackagedModule = HM_MANAGED_DIR "/Hollowmere_HotFix.dll";
const char* kModuleOnServer = "/Hollowmere/res/AssetsBundle/Hollowmere_HotFix.bytes";
const char* kUpdateRan = "InitGame: shows \"Hollowmere · updated\" (the update build of the module)";
const char* kPackagedRan = "(the packaged build of the module)";

struct SampleUpdate : test::SampleSite {
    std::unique_ptr<test::Client> client;

    explicit SampleUpdate(PlatformKind platform) {
        client = std::make_unique<test::Client>(platform);
        device().installLocation = HM_SIM_DIR "/android/base.apk";
        device().contentFolder = HM_SIM_DIR "/ios/Data/Raw";
    }
    ~SampleUpdate() { client.reset(); }
    bool run(const std::function<bool()>& until) { return test::runUntil(*client->world, until, 20); }
    bool logged(const std::string& s) { return client->log->contains(s); }
    std::string data(const std::string& rel) const { return client->writable.path() + "/hollowmere/" + rel; }
    PromptUI* prompt() { return test::shownPrompt(client->scene()); }
    void accept(PromptUI* p) { test::pressPromptButton(client->scene(), *p); }
};

TEST(HotFixUpdate, ThePhoneRunsTheDownloadedModuleAndRunsItAgainAtTheNextStart) {
    const std::string update = files::readText(kUpdateModule);
    ASSERT_NE(update, files::readText(kPackagedModule));  // two builds, from the same sources
    for (auto platform : {PlatformKind::Android, PlatformKind::IPhone}) {
        SCOPED_TRACE(std::string(platformKindName(platform)));
        SampleUpdate phone(platform);
        EXPECT_EQ(files::readText(phone.site.path() + kModuleOnServer), update);  // what the release published
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.prompt() != nullptr; }));
        // Before the update the data folder holds the packaged module, as extracted.
        EXPECT_EQ(files::readText(phone.data("Hollowmere_HotFix.bytes")), files::readText(kPackagedModule));
        phone.accept(phone.prompt());
        ASSERT_TRUE(phone.run([&] { return phone.logged("InitGame: shows"); }));
        EXPECT_TRUE(phone.logged(kUpdateRan));
        EXPECT_FALSE(phone.logged(kPackagedRan));
        EXPECT_EQ(files::readText(phone.data("Hollowmere_HotFix.bytes")), update);
        EXPECT_EQ(phone.server.requestCount(kModuleOnServer), 1);
        // The updated rule shows on the main screen.
        ASSERT_TRUE(phone.run([&] { return phone.logged("Lineup: ready"); }));
        Node* stamina = phone.client->scene().find("Canvas")->findChild("MainScreen")->findChild("Stamina");
        ASSERT_NE(stamina, nullptr);
        EXPECT_NE(stamina->getComponent<Text>()->text().find("/12"), std::string::npos) << stamina->getComponent<Text>()->text();

        // The next start on the same data folder: nothing newer, nothing downloaded, and the
        // downloaded module runs again.
        phone.client->world = std::make_unique<test::World>();
        phone.client->log->clear();
        phone.client->start();
        ASSERT_TRUE(phone.run([&] { return phone.logged("InitGame: shows"); }));
        EXPECT_TRUE(phone.logged(kUpdateRan));
        EXPECT_FALSE(phone.logged(kPackagedRan));
        EXPECT_EQ(phone.prompt(), nullptr);
        EXPECT_FALSE(phone.logged("launcher: ChackLoad"));
        EXPECT_EQ(phone.server.requestCount(kModuleOnServer), 1);
    }
}

}  // namespace
}  // namespace hm
