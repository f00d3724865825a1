/*
 * Boots a whole client per test, lets it load a script module, and judges the result mainly by log
 * text and then by the scene. The usual path is to build a Desktop from a module folder, run
 * frames until the module's closing log line appears, then check the earlier lines and the nodes
 * left behind. The phone tests fetch from a local HTTP server instead and start their client
 * themselves, so that server answers can be set first. AppStart::instance, the preferences, the
 * device and AppConst::WebUrl are reached globally, so settings go in before the start, and the
 * phone fixture puts the address back.
 */
#include <gtest/gtest.h>

#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "platform/system/files.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/text.h"
#include "scripthost/script_scene.h"
#include "scripthost/host_objects.h"
#include "scripthost/script_behaviour.h"
#include "scripthost/script_runtime.h"
#include "support/reindexed.h"
#include "support/client.h"
#include "scripthost/desktop_start.h"
#include "support/transfer_wait.h"
#include "tools/dev_server/dev_http_server.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"
#include "platform/ui/image.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Client;
using test::TempDir;

// Follows launcher, indicator node, WaitUI and text element, and gives an empty string when one of
// them is missing. A removed indicator therefore shows up as a failed text comparison, not as a
// null dereference.
std::string indicatorText() {
    Node* n = AppStart::instance ? AppStart::instance->infoObj.get() : nullptr;
    auto* w = n ? n->getComponent<WaitUI>() : nullptr;
    return w && w->textElement() ? w->textElement()->text() : "";
}

using test::Desktop;

std::string module(const char* name) { return test::testModule(name); }

TEST(ModuleLoading, DesktopLoadsTheSampleModuleAndHandsOverTheCanvas) {
    Desktop d(HM_MANAGED_DIR, PlatformKind::WindowsEditor);
    // The first-frame line comes after the takeover, so once run returns true the takeover line,
    // the title and the script component can be checked without more waiting.
    ASSERT_TRUE(d.run([&] { return d.logged("GameScreen: first frame"); }));
    EXPECT_TRUE(d.logged("InitGame: the module takes over \"Canvas\""));
    Node* canvas = d.client->scene().find("Canvas");
    ASSERT_NE(canvas->findChild("GameTitle"), nullptr);
    EXPECT_EQ(canvas->findChild("GameTitle")->getComponent<Text>()->text(), "Hollowmere");
    EXPECT_NE(canvas->getComponent<ScriptBehaviour>(), nullptr);
    // The host leaves its indicator to the module (see ScriptComponentsAddedAndFound); the sample
    // module, its wait over, removes it.
    EXPECT_EQ(AppStart::instance->infoObj.get(), nullptr);
    EXPECT_TRUE(AppStart::instance->p && !AppStart::instance->p->bytes().empty());  // the symbols were read
}

// A local module is read when its transfers are created; waiting on a done transfer would cost a
// frame each for the image and its symbols before the module could start.
TEST(ModuleLoading, DesktopLocalModuleStartsInTheFirstFrame) {
    for (PlatformKind kind : {PlatformKind::WindowsEditor, PlatformKind::WindowsPlayer}) {
        Desktop d(HM_MANAGED_DIR, kind);
        int frames = 0;
        // Frames are stepped by hand because their number is the result. The log is read before
        // each step: a takeover logged while Desktop was built gives 0, one logged in the first
        // frame gives 1. A module that never starts stops the loop at 5 and fails the check below.
        while (!d.logged("InitGame: the module takes over") && frames < 5) {
            d.client->world->frame();
            ++frames;
        }
        EXPECT_LE(frames, 1) << "InitGame ran only after " << frames << " frames";
        EXPECT_TRUE(AppStart::instance->p && !AppStart::instance->p->bytes().empty());
    }
}

TEST(ModuleLoading, ScriptComponentsAddedAndFound) {
    Desktop d(module("Components"));
    // The awaited text is only the start of the module's line, so the wait ends whether that line
    // says True or False; the value itself is checked further down. On failure the last log line
    // is printed, which usually tells how far the module came.
    ASSERT_TRUE(d.run([&] { return d.logged("destroyed node still there"); })) << d.client->log->lines().back().text;
    EXPECT_TRUE(d.logged("added: True True distinct=True"));
    EXPECT_TRUE(d.logged("lookup gives the first: True"));
    EXPECT_TRUE(d.logged("base lookup: null"));
    EXPECT_TRUE(d.logged("created counts: 1 1"));
    EXPECT_TRUE(d.logged("Panel: OnCreate marker=0 on Holder"));  // no constructor, no initializers
    EXPECT_FALSE(d.logged("constructor ran"));
    EXPECT_TRUE(d.logged("host lookup: host text"));
    EXPECT_TRUE(d.logged("none here: True"));
    EXPECT_TRUE(d.logged("destroyed node still there this frame: True"));
    // Adding the same script type twice gives two components on the node, not one shared
    // component, in line with distinct=True above.
    EXPECT_EQ(d.client->scene().find("Holder")->getComponents<ScriptBehaviour>().size(), 2u);
    EXPECT_EQ(indicatorText(), "正在初始化游戏!");  // the host leaves its indicator to the module
}

TEST(ModuleLoading, BrokenModulesLeaveTheClientRunning) {
    // Each row pairs a module folder with the log fragment its failure must produce. The failures
    // are spread over the stages of a load: reading the image, parsing it, finding the entry type,
    // passing the node to InitGame, and running it.
    struct Case {
        const char* what;
        std::string moduleDir;
        std::function<void(Desktop&)> spoil;
        const char* logged;
    } cases[] = {
        {"no module file", "", nullptr, "the module image is empty"},
        {"damaged module", module("NoEntry"),
         [](Desktop& d) { d.layout.write("My Hollowmere_HotFix/Hollowmere_HotFix/Hollowmere_HotFix.dll", "MZ not an assembly"); },
         "the module image is damaged"},
        {"no entry type", module("NoEntry"), nullptr, "the module has no Hollowmere_HotFix.Game.GameStart.InitGame"},
        {"InitGame rejects a node", module("BadParam"), nullptr, "System.ArgumentException"},
        {"InitGame throws", module("Throws"), nullptr, "Throws.cs:"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A damaged file is written over the copied module before the start.
        TempDir holder;
        std::string dir = c.moduleDir;
        if (c.spoil) {
            // The damage is done to a copy, so the built NoEntry module stays intact for the next
            // row, which uses it undamaged.
            fs::copy(c.moduleDir, holder.path(), fs::copy_options::recursive);
            holder.write("Hollowmere_HotFix.dll", "MZ not an assembly");
            dir = holder.path();
        }
        // A new Desktop for each row means a new log, so a message from one case cannot satisfy
        // the next. It is declared after holder and so destroyed before it, which keeps the copied
        // folder in place for the client's whole life.
        Desktop d(dir);
        ASSERT_TRUE(d.run([&] { return d.logged(c.logged); }));
        d.client->world->frames(5);  // frames go on
        // None of these modules gets as far as removing the indicator, so the host's own text must
        // still be standing.
        EXPECT_EQ(indicatorText(), "正在初始化游戏!");
    }
}

TEST(ModuleLoading, FailuresInTheModuleCarryFileAndLine) {
    Desktop d(module("Throws"));
    ASSERT_TRUE(d.run([&] { return d.logged("the module broke on Canvas"); }));
    EXPECT_TRUE(d.logged("Throws.cs:11"));  // the throw, from the module's symbols
    EXPECT_TRUE(d.logged("Throws.cs:8"));   // its caller
    AppStart::instance->SDKLoginSever();     // a forwarded call that fails is logged, not fatal
    EXPECT_TRUE(d.logged("SDKLogin failed: System.Exception: login broke"));
}

TEST(ModuleLoading, ForwardingBeforeTheDomainExistsDoesNothing) {
    Client c(PlatformKind::Android);
    // Preference and reachability are set before start so that they already hold when the launcher
    // first looks. The test runs no frame of its own before QuitGame, and the call must find no
    // domain, log that and return.
    storedPreferences().SetInt("ExtractRes", 1);
    device().reachability = Reachability::NotReachable;
    c.start();
    AppStart::instance->QuitGame();
    EXPECT_TRUE(c.log->contains("QuitGame before the script module's domain exists"));
}

// Phone loads: the module comes from the data folder, where the extraction put it.
struct PhoneLoad : ::testing::Test {
    // Declaration order matters here: the server is built from the site's path, and members are
    // destroyed in reverse, so the client goes before the server and the server before its folder.
    TempDir site;
    DevHttpServer server{site.path()};
    std::unique_ptr<Client> client;
    // Taken by the member initializer, which runs before the constructor body replaces the
    // address.
    std::string savedUrl = AppConst::WebUrl;
    PhoneLoad() {
        fs::copy(HM_EXAMPLE_SERVER_DIR, site.path(), fs::copy_options::recursive);
        test::writeIndexed(site.path(), "Hollowmere/res/VersionManage.txt", "1|v1.0.0|1");  // nothing newer
        // The server is started before its address is asked for, and the address is in place
        // before the client exists, so no request can go to the saved one.
        server.start();
        AppConst::WebUrl = server.baseUrl();
        client = std::make_unique<Client>(PlatformKind::Android);
        device().installLocation = HM_SIM_DIR "/android/base.apk";
    }
    ~PhoneLoad() override {
        // The client goes first so that nothing of it still uses a transfer, then the shared
        // manager drops its connections while the server, a member destroyed after this body, is
        // still there. The address is static and would otherwise leak into later tests.
        client.reset();
        TransferManager::shared().closeConnections();
        AppConst::WebUrl = savedUrl;
    }
    // The constructor builds the client without starting it. A test calls start itself, then uses
    // this to step frames until the condition holds; false means it gave up.
    bool run(const std::function<bool()>& until) { return test::runUntil(*client->world, until, 20); }
    bool logged(const std::string& s) { return client->log->contains(s); }
};

TEST_F(PhoneLoad, FirstStartEndsWithTheModuleRunning) {
    client->start();
    ASSERT_TRUE(run([&] { return logged("GameScreen: first frame"); }));
    EXPECT_EQ(AppStart::instance->Ver, "v1.0.0");
    EXPECT_TRUE(logged("路径：file://" + client->writable.path() + "/hollowmere/"));
}

TEST_F(PhoneLoad, NoticeStopsTheLoad) {
    // The doubled slash belongs to the key: the answer is registered under the path just as the
    // client requests it. It has to be set before start, or the load could pass the notice by.
    server.answerWith("/Hollowmere/res//OpenServiceNotice.txt", "Maintenance until 12:00");
    client->start();
    ASSERT_TRUE(run([&] { return logged("launcher: LoadHotFixAssembly"); }));
    // Gives a load that wrongly went on time to reach InitGame, so that its absence from the log
    // below means something.
    client->world->frames(40);
    ASSERT_TRUE(run([&] {
        // The prompt is looked for by type among the active components, since the test holds no
        // pointer to it. The shared pointers keep the components alive during the scan, and a
        // prompt without a description element is passed over.
        std::vector<std::shared_ptr<Component>> all;
        client->scene().collectActiveComponents(all);
        for (auto& c : all)
            if (auto* p = dynamic_cast<PromptUI*>(c.get()); p && p->descText())
                return p->descText()->text() == "Maintenance until 12:00";
        return false;
    }));
    EXPECT_FALSE(logged("InitGame"));
    EXPECT_EQ(indicatorText(), "正在初始化游戏!");
}

TEST_F(PhoneLoad, MissingModuleFileIsLoggedAndTheClientRuns) {
    client->start();
    ASSERT_TRUE(run([&] { return logged("launcher: LoadHotFixAssembly"); }));
    // The moment is chosen: by this log line the extraction has put the file in the data folder,
    // but the module has not been read yet. Removed earlier, the file could still be written
    // afterwards.
    files::removeFile(client->writable.path() + "/hollowmere/Hollowmere_HotFix.bytes");
    ASSERT_TRUE(run([&] { return logged("the module image is empty"); }));
    EXPECT_TRUE(logged("Hollowmere_HotFix.bytes"));  // the transfer's error
    client->world->frames(5);
    EXPECT_EQ(indicatorText(), "正在初始化游戏!");
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(ScriptTasks, IteratorYieldsMapOntoTheHostsWaits) {
    Desktop d(module("Tasks"));
    ASSERT_TRUE(d.run([&] { return d.logged("material "); }));
    std::vector<std::string> steps;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test that
    // keeps the module's step and inner lines and drops the host's own.
    for (auto& line : d.client->log->texts(LogLevel::Info))
        if (line.rfind("step", 0) == 0 || line.rfind("inner", 0) == 0) steps.push_back(line);
    ASSERT_EQ(steps.size(), 6u);
    // Frames of 0.125 s: one frame, then half a second, then the inner quarter, in order.
    double t0 = std::stod(steps[0].substr(10));
    // The number follows the ten characters of "step 0 at ". With t0 = 1 the times are 1.125 after
    // one frame, 1.625 after four more, and 1.875 after the inner task's two. Multiples of 0.125
    // are exact in binary, so adding them brings no rounding.
    EXPECT_DOUBLE_EQ(std::stod(steps[1].substr(10)), t0 + 0.125);
    EXPECT_DOUBLE_EQ(std::stod(steps[2].substr(10)), t0 + 0.625);
    // The inner task starts in the same frame as the step that yields it: its line must carry the
    // very same time text, with no frame lost on entering.
    EXPECT_EQ(steps[3], "inner at " + steps[2].substr(10));
    EXPECT_DOUBLE_EQ(std::stod(steps[4].substr(14)), t0 + 0.875);
    EXPECT_EQ(steps[5].substr(0, 7), "step 3 ");
    // A failed transfer also counts as done, so a task waiting on it resumes and can read the
    // error instead of hanging.
    EXPECT_TRUE(d.logged("transfer done True network error True bytes 0"));
    EXPECT_TRUE(d.logged("material Shader/Unlit_ShaderGray missing True"));
}

TEST(ScriptRegistrationsTest, AnUnregisteredDelegateShapeIsRefusedByName) {
    Client c(PlatformKind::Other);  // no module loading of its own
    c.start();
    auto bytes = files::readBytes(module("Shapes") + "/Hollowmere_HotFix.dll");
    for (bool registered : {false, true}) {
        // Both passes load the same bytes into a domain of their own, so the converter registered
        // in the second is the only difference between them.
        ScriptDomain domain;
        if (registered) domain.registrations.converter("UiAction", "callback()");
        domain.LoadAssembly(bytes);
        // Done before Invoke because the entry method runs at once and its host calls need this
        // client's scene.
        setScriptScene(&c.scene());
        // True is expected in both passes: the refusal reaches the module, which logs it, and does
        // not make the entry call fail.
        ASSERT_TRUE(domain.Invoke(AppStart::kEntryType, "InitGame", {wrapHost(domain, c.scene().find("Canvas"))}));
        if (registered)
            EXPECT_TRUE(c.log->contains("listener added"));
        else
            EXPECT_TRUE(c.log->contains("refused: no delegate converter is registered for UiAction"));
    }
}

TEST(ScriptRegistrationsTest, TheLoadMakesAllFortyThreeInOrder) {
    Desktop d(HM_MANAGED_DIR);
    ASSERT_TRUE(d.run([&] { return d.logged("InitGame"); }));
    auto& r = AppStart::instance->appdomain->registrations;
    // The list is checked by size and by four positions, the last being 42. A registration added
    // in the middle moves the later ones, so the count and these indices have to be changed
    // together.
    ASSERT_EQ(r.order.size(), 43u);
    EXPECT_EQ(r.order[0], "adaptor Behaviour");
    EXPECT_EQ(r.order[3], "redirection JsonMapper.ToObject");
    EXPECT_EQ(r.order[11], "converter Comparison<object>");
    EXPECT_EQ(r.order[42], "function(KeyValuePair<int,object>)->object");
    EXPECT_TRUE(r.converts("Comparison<string>"));
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(ScriptServices, ComparisonsSortAndTheJsonMapperFillsScriptClasses) {
    Desktop d(module("Sorting"));
    // Waiting for either outcome lets a wrongly accepted text end the run at once and fail at the
    // last check. The awaited refusal is the second of three, hence the two extra frames for the
    // rest.
    ASSERT_TRUE(d.run([&] { return d.logged("needs a JSON object") || d.logged("json accepted"); }));
    d.client->world->frames(2);
    EXPECT_TRUE(d.logged("strings: c,b,a"));  // the comparison's sign is honoured
    EXPECT_TRUE(d.logged("heroes: zxy"));
    EXPECT_TRUE(d.logged("team: Red 3 y 5 1.5"));  // the constructor ran; unknown keys are left out
    EXPECT_TRUE(d.logged("json refused: JsonMapper.ToObject: the text is not JSON"));
    EXPECT_TRUE(d.logged("json refused: JsonMapper.ToObject: a Team needs a JSON object"));
    EXPECT_TRUE(d.logged("json refused: JsonMapper.ToObject: the value of \"size\" is not an integer"));
    EXPECT_FALSE(d.logged("json accepted"));
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(ScriptBindings, TheHostMembersReachTheModule) {
    Desktop d(module("Bindings"));
    // Both lines are awaited because the callback and the worker's return need not finish in a
    // fixed order.
    ASSERT_TRUE(d.run([&] { return d.logged("invoked at") && d.logged("worker hop done"); }));
    EXPECT_FALSE(d.logged("dropped"));
    EXPECT_TRUE(d.logged("desc: 19 正在初始化游戏!"));
    EXPECT_TRUE(d.logged("titles: Kessridge index 0 counter 1"));
    EXPECT_TRUE(d.logged("reach: 2 wifi True"));
    EXPECT_TRUE(d.logged("paths: c:/hollowmere/ | |"));
    EXPECT_TRUE(d.logged("version: 201"));
    EXPECT_TRUE(d.logged("utility error: AppVersion: \"v1\" has fewer than three parts"));
    EXPECT_FALSE(d.logged("never"));
    // The queued action ran in a later pass than the one it was queued in.
    std::string queuedAt, ranAt;
    // The prefixes are 10 and 14 characters long, and what follows is the time. "queued ran at"
    // does not begin with "queued at", so neither test catches the other's line.
    for (auto& l : d.client->log->texts(LogLevel::Info)) {
        if (l.rfind("queued at ", 0) == 0) queuedAt = l.substr(10);
        if (l.rfind("queued ran at ", 0) == 0) ranAt = l.substr(14);
    }
    // Must stop the test here, since std::stod throws on an empty string. The comparison after it
    // is strict because an action run in the pass that queued it would show an equal time.
    ASSERT_FALSE(ranAt.empty());
    EXPECT_GT(std::stod(ranAt), std::stod(queuedAt));
    Node* wait = d.client->scene().find("Canvas")->findChild("WaitUI");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->getComponent<WaitUI>()->textElement()->text(), "from the module");
    EXPECT_NE(wait->find("Image")->getComponent<Image>()->material(), nullptr);  // grayed
}

}  // namespace
}  // namespace hm

#include "support/game_server_peers.h"

namespace hm {
namespace {

TEST(ScriptBindings, TheSessionFromScriptCode) {
    // Declared before the Desktop, so the server side is up before the module connects and
    // outlives the client that talks to it.
    test::GameServerPeers peers;
    auto& connector = peers.connector;
    Desktop d(module("Session"));
    ASSERT_TRUE(d.run([&] { return d.logged("reply chat.echo hi"); }));
    EXPECT_TRUE(d.logged("account player"));
    EXPECT_TRUE(d.logged("json h 200 {\"a\":1} True"));
    EXPECT_TRUE(d.logged("built {\"list\":[\"x\",\"y\"],\"n\":3,\"uid\":\"a\\\"b\"}"));
    EXPECT_TRUE(d.logged("texts p|1|{\"k\":2} 0 {\"k\":\"v\"}"));
    EXPECT_TRUE(d.logged("deep True 0 {\"k\":1}"));  // too deep a text is no JSON, and nothing overflows
    EXPECT_TRUE(d.logged("early request: PomeloClient.request: the client has not been initialised"));
    EXPECT_TRUE(d.logged("connect 0 正在连接服务器..."));
    EXPECT_TRUE(d.logged("connect 1 连接服务器成功..."));
    EXPECT_TRUE(d.logged("user data: handshakeUser: the user data is not a JSON object"));
    EXPECT_TRUE(d.logged("handshake user t cause ''"));
    // Compared as JSON values, not as text. The nested braces make an object with one key,
    // {"token":"t"}, since a list of pairs led by strings is read as an object.
    EXPECT_EQ(connector.handshakes().back()["user"], nlohmann::json({{"token", "t"}}));
    for (const char* what : {"not JSON", "too deep", "a list", "a text", "nothing"})
        EXPECT_TRUE(d.logged(std::string("refused ") + what + ": _requestData: the message is not a JSON object")) << what;
    // The module's text reaches the server as the module wrote it, less whitespace.
    auto received = connector.received();
    // The last message received being chat.echo also shows that none of the refused messages was
    // sent after it.
    ASSERT_EQ(received.back().route, "chat.echo");
    // Parsing and printing again would show here: 1.50 would become 1.5, and a sorted object would
    // put a before b and t.
    EXPECT_EQ(received.back().raw, R"({"t":"hi","b":1.50,"a":[2,1]})");
    // The kick is sent only after the received messages are checked. The reason is taken out of
    // its JSON and must appear both in the state change and in the disconnect line.
    connector.kick(R"({"reason":"maintenance"})");
    ASSERT_TRUE(d.run([&] { return d.logged("state 3 kicked by the server: maintenance"); }));
    EXPECT_TRUE(d.logged("断开链接: kicked by the server: maintenance"));
}

}  // namespace
}  // namespace hm
