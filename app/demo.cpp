#include "app/demo.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/demo_game.h"
#include "app/demo_screens.h"
#include "app/screen_output.h"
#include "app/demo_script.h"
#include "app/terminal_keys.h"
#include "app/terminal_view.h"
#include "launcher/app_const.h"
#include "platform/frame/frame_loop.h"
#include "platform/resources/resources.h"
#include "platform/system/log.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/button.h"
#include "tools/dev_server/dev_http_server.h"
#include "ui/panels/prompt_ui.h"

namespace hm {

namespace {

// Watches the log for the launcher's phases.
class PhaseWatch : public LogSink {
public:
    bool loading = false;
    bool moduleStarted = false;
    std::atomic<DemoScreens::Phase> phase{DemoScreens::Phase::Extraction};
    void write(LogLevel, std::string_view line) override {
        if (line == "launcher: LoadHotFixAssembly") loading = true;
        if (line.rfind("InitGame", 0) == 0) moduleStarted = true;
        if (line == "launcher: ChackVersion") phase = DemoScreens::Phase::VersionCheck;
        if (line == "launcher: ChackLoad") phase = DemoScreens::Phase::Download;
        if (line == "launcher: LoadHotFixAssembly") phase = DemoScreens::Phase::Module;
        if (line == "demo: turn the music down") phase = DemoScreens::Phase::LineupPlayed;  // the last change on it
    }
};

// The update prompt's button, when one is on screen and can be pressed.
Node* offerButton(Scene& scene) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    for (auto& c : all)
        if (auto* p = dynamic_cast<PromptUI*>(c.get()))
            if (Node* btn = p->buttonNode(); btn && btn->activeInHierarchy())
                if (auto* b = btn->getComponent<Button>(); b && b->clickListenerCount() > 0) return btn;
    return nullptr;
}

// A prompt without a button: an outcome that stops the start.
bool stoppedOnAPrompt(Scene& scene) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    for (auto& c : all)
        if (auto* p = dynamic_cast<PromptUI*>(c.get()))
            if (p->titleText() && p->buttonNode() && !p->buttonNode()->activeSelf()) return true;
    return false;
}

}  // namespace

int runDemo(const DemoOptions& o) {
    namespace fs = std::filesystem;
    std::string dataDir = o.dataDir;
    if (dataDir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "hollowmere-demo-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            Log::error("demo: cannot create a data folder");
            return 2;
        }
        dataDir = pattern;
    }
    fs::create_directories(dataDir);

    std::unique_ptr<DevHttpServer> server;
    if (o.updateServer.empty()) {
        server = std::make_unique<DevHttpServer>(o.examplesDir);
        server->start();
        AppConst::WebUrl = server->baseUrl();
        Log::info("demo: update server " + AppConst::WebUrl + " serving " + o.examplesDir);
    } else {
        AppConst::WebUrl = o.updateServer;
    }

    DeviceFacts& dev = device();
    dev.platform = o.platform;
    dev.persistentFolder = dataDir;
    if (o.platform == PlatformKind::Android)
        dev.installLocation = o.simDir + "/android/base.apk";
    else
        dev.contentFolder = o.simDir + "/ios/Data/Raw";
    Log::info("demo: " + std::string(platformKindName(o.platform)) + " start, data folder " + dataDir);

    auto watch = std::make_shared<PhaseWatch>();
    Log::addSink(watch);
    auto phases = std::make_shared<DemoPhases>();
    Log::addSink(phases);
    const auto began = std::chrono::steady_clock::now();
    // The channel's scenario is settled first: the game server learns the accounts it issues.
    const bool phone = o.platform == PlatformKind::Android || o.platform == PlatformKind::IPhone;
    const ChannelChoice channel = resolvedChannel(o.channel);
    DemoGame game;
    std::string gameDir = o.gameDataDir;
    bool ownGameDir = false;
    if (!o.gameServerDir.empty()) {
        if (gameDir.empty()) {
            std::string pattern = (fs::temp_directory_path() / "hollowmere-game-XXXXXX").string();
            if (::mkdtemp(pattern.data())) gameDir = pattern, ownGameDir = true;
        }
        auto accounts = o.accounts;
        if (phone) {
            auto issued = channelAccounts(*channel.scenario);
            accounts.insert(accounts.end(), issued.begin(), issued.end());
        }
        if (!gameDir.empty()) game.start({o.gameServerDir, o.nodeModules, gameDir, accounts});
    }
    Scene scene;
    FrameLoop loop(scene);
    TerminalView view(stdout, ::isatty(STDOUT_FILENO) != 0);
    loop.addFrameEndService([&] { view.observe(scene); });
    if (o.screen) o.screen->attach(loop);
    const bool watched = o.screen && o.screen->hasWindow();
    std::unique_ptr<DemoScreens> screens;
    if (o.screen && !o.screensDir.empty()) screens = std::make_unique<DemoScreens>(*o.screen, o.screensDir);
    installChannelSdk(o.platform, channel, loop, view);
    TerminalKeys keys(STDIN_FILENO);
    loop.addFrameStartService([&] { view.handleKeys(keys.take(), scene); });
    int result = 1;
    bool offerAnnounced = false;
    try {
        resources().loadScene("Scenes/Start", scene);
        std::uint64_t endAt = 0, loadingAt = 0;
        DemoScript script;
        using clock = std::chrono::steady_clock;
        auto last = clock::now();
        for (std::uint64_t frame = 0; frame < o.maxFrames && !loop.quitRequested(); ++frame) {
            if (watched) {
                // On the real clock, at the demo's frame rate.
                auto now = clock::now();
                loop.tick(std::chrono::duration<double>(now - last).count());
                last = now;
                std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(
                                                        std::chrono::duration<double>(o.frameSeconds)));
            } else {
                loop.tick(o.frameSeconds);
                if (TransferManager::shared().runningCount() > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the sockets take real time
            }
            Node* offer = offerButton(scene);
            if (screens) screens->observe(scene, watch->phase, offer != nullptr);
            if (watched) {
                if (offer && !offerAnnounced) Log::info("demo: press the update prompt's button in the window");
                offerAnnounced = offerAnnounced || offer;
                continue;  // the person at the window decides, and closes it to end the demo
            }
            if (Node* btn = offer) {
                Vec3 at = btn->worldPosition();
                Log::info("demo: pressing the update prompt's button");
                scene.input().pressPointer({at.x, at.y});
                scene.input().releasePointer({at.x, at.y});
            }
            // Once the module runs, play the game's scripted input, then let it settle; a load that
            // never reaches the module ends the demo after a while.
            if (watch->moduleStarted && script.advance(scene, scene.clock().time()) && !endAt) endAt = frame + 90;
            if (!loadingAt && watch->loading) loadingAt = frame;
            if (!endAt && loadingAt && !watch->moduleStarted && frame > loadingAt + 300) endAt = frame;
            if (!endAt && stoppedOnAPrompt(scene)) endAt = frame + 5;
            if (endAt && frame >= endAt) break;
        }
    } catch (const std::exception& e) {
        Log::error(std::string("demo: ") + e.what());
    }
    if (watch->moduleStarted) result = 0;
    view.finish();
    if (screens) screens->finish(scene);
    if (o.screen && !o.screen->finish(scene) && result == 0) result = 1;
    loop.shutdown();
    uninstallChannelSdk(view);
    game.stop();
    if (ownGameDir) {
        std::error_code ec;
        fs::remove_all(gameDir, ec);
    }
    Log::removeSink(watch);
    Log::info(result == 0 ? "demo: the script module is running" : "demo: the start stopped before the script module ran");
    Log::info(phases->summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()));
    Log::removeSink(phases);
    return result;
}

}  // namespace hm
