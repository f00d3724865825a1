#include "app/demo.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/demo_game.h"
#include "app/demo_screens.h"
#include "app/screen_output.h"
#include "app/demo_script.h"
#include "app/demo_update_server.h"
#include "app/terminal_keys.h"
#include "app/terminal_view.h"
#include "network/network.h"
#include "sdk/channel/simulated_channel_sdk.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "platform/frame/frame_loop.h"
#include "platform/resources/resources.h"
#include "platform/system/log.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/ui/button.h"
#include "ui/panels/prompt_ui.h"

namespace hm {

namespace {

// Watches the log for the launcher's phases.
class PhaseWatch : public LogSink {
public:
    std::atomic<bool> loading{false};
    std::atomic<bool> moduleStarted{false};
    std::atomic<bool> packStarted{false};
    std::atomic<DemoScreens::Phase> phase{DemoScreens::Phase::Extraction};
    void write(LogLevel, std::string_view line) override {
        if (line == "launcher: LoadHotFixAssembly") loading = true;
        if (line.rfind("InitGame", 0) == 0) moduleStarted = true;
        if (line.rfind("ResPack: started at ", 0) == 0) packStarted = true;
        if (line == "launcher: ChackVersion") phase = DemoScreens::Phase::VersionCheck;
        if (line == "launcher: ChackLoad") phase = DemoScreens::Phase::Download;
        if (line == "launcher: LoadHotFixAssembly") phase = DemoScreens::Phase::Module;
        if (line == "demo: turn the music down") phase = DemoScreens::Phase::LineupPlayed;  // the last change on it
    }
};

// The script module's resource-pack work that is still under way.
bool packBusy() {
    return (AppStart::instance && AppStart::instance->_DownResPack.running()) || AppStart::_CheckDownEnd.running() ||
           AppStart::_DownUrlFile.running();
}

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

// What the prompt that stopped the start says.
std::string promptText(Scene& scene) {
    std::vector<std::shared_ptr<Component>> all;
    scene.collectActiveComponents(all);
    for (auto& c : all)
        if (auto* p = dynamic_cast<PromptUI*>(c.get()); p && p->titleText())
            return p->titleText()->text() + (p->descText() ? ": " + p->descText()->text() : std::string());
    return {};
}

// Gives the game server's sockets real time while the session waits for it, or while the
// walk-through waits for a state that comes over the network (which also covers the moments
// between the connect's stages, when the session has just finished one step and not yet begun
// the next): sleeps in short steps until a result is there for the main thread, nothing is
// waited for any more, or a frame's length has passed. The frames keep their fixed step, so the
// virtual clock (and the module's time limits on it) never runs ahead of a network that is
// still answering. False when nothing is waited for.
bool waitForSession(double frameSeconds, bool scriptAwaitsNetwork) {
    Network* net = Network::_instance.load();
    if (!net || !(scriptAwaitsNetwork || net->sessionAwaitsServer())) return false;
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(frameSeconds));
    while (std::chrono::steady_clock::now() < until) {
        if (net->queuedActionCount() > 0 || !(scriptAwaitsNetwork || net->sessionAwaitsServer())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The walk-through after the hand-over: the channel login, the two-stage connect, the game
// login and the line-up from the server, the line-up screen played and saved, the server's
// push, the background pack download's end, and the back key with the channel's exit dialog.
// Without a game server it stops after the channel login, saying why.
std::vector<DemoScript::Step> walkThrough(const DemoPhases& phases, const PhaseWatch& watch,
                                          const std::shared_ptr<SimulatedChannelSdk>& channel,
                                          const std::string& noGameServer, std::function<void()> quit) {
    using Step = DemoScript::Step;
    auto phase = [&phases](const char* name) { return [&phases, name] { return phases.has(name); }; };
    // The session's error stops the wait at once, naming what did not come.
    auto sessionFailure = [&phases](std::string what) {
        return [&phases, what] {
            std::string e = phases.sessionError();
            return e.empty() ? e : what + " did not come: " + e;
        };
    };
    std::vector<Step> steps;
    steps.push_back(DemoScript::await("the channel login", phase("channel login")));
    if (!noGameServer.empty()) {
        Step stop = DemoScript::await("the game login", [] { return false; });
        stop.failure = [noGameServer] { return "no game login after the channel login: " + noGameServer; };
        steps.push_back(stop);
        return steps;
    }
    for (auto [name, what] : {std::pair{"gateway", "the gateway's answer"}, std::pair{"connector", "the connector's entry"},
                              std::pair{"game login", "the game login"},
                              std::pair{"line-up from the server", "the line-up from the server"}}) {
        Step s = DemoScript::await(what, phase(name));
        s.failure = sessionFailure(what);
        s.overNetwork = true;
        steps.push_back(s);
    }
    // The module saves a dragged team at once: the server's push confirms it before the rest of
    // the line-up screen is played (a refused save stops the wait as a session error).
    for (auto& s : DemoScript::lineupSteps()) {
        const bool drag = s.say.rfind("move the first team card", 0) == 0;
        steps.push_back(s);
        if (!drag) continue;
        const std::string what = "the server's push of the saved line-up";
        Step w = DemoScript::await(what, phase("server push"));
        w.failure = sessionFailure(what);
        w.overNetwork = true;
        steps.push_back(w);
    }
    steps.push_back(DemoScript::click("back to the main screen", "LineupScreen/BackBtn", 1.0));
    Step pack = DemoScript::await("the end of the background pack download", [&watch] { return watch.packStarted && !packBusy(); }, 120);
    pack.act = [](Scene&) {
        Log::info("demo: the background pack download has ended: " + std::to_string(AppStart::_down_index) + " of " +
                  std::to_string(AppStart::_down_lenght) + " files");
    };
    steps.push_back(pack);
    Step back;
    back.say = "the back key";
    back.act = [](Scene& scene) {
        scene.input().pressBackKey();
        scene.input().releaseBackKey();
    };
    steps.push_back(back);
    // The channel's exit dialog is confirmed; a channel without one tells the module (QuitGame),
    // whose answer here is to end the game.
    Step confirm = DemoScript::await("the channel's exit dialog (or the module's QuitGame)", [channel, &phases] {
        return (channel && channel->exitDialogOpen()) || phases.has("quit game");
    }, 10);
    confirm.act = [channel, quit](Scene&) {
        if (channel && channel->exitDialogOpen()) {
            Log::info("demo: confirming the channel's exit dialog");
            channel->confirmExitDialog();
        } else {
            Log::info("demo: the application ends after the module's QuitGame");
            quit();
        }
    };
    steps.push_back(confirm);
    return steps;
}

}  // namespace

int runDemo(const DemoOptions& o) {
    namespace fs = std::filesystem;
    std::string dataDir = o.dataDir;
    const bool temporary = dataDir.empty();
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "hollowmere-demo-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            Log::error("demo: cannot create a data folder");
            return 2;
        }
        dataDir = pattern;
    }
    fs::create_directories(dataDir);

    std::unique_ptr<DemoUpdateServer> server;
    if (o.updateServer.empty()) {
        server = std::make_unique<DemoUpdateServer>();
        if (std::string why; !server->start(o.examplesDir, why)) {
            Log::error("demo: " + why);
            if (temporary) fs::remove_all(dataDir);
            return 2;
        }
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
    std::string noGameServer;  // why there is no game server to log in to
    if (o.gatewayPort > 0) {
        Network::_Gateway_Port = o.gatewayPort;
        Log::info("demo: the game server's gateway " + Network::_Gateway_Host + ":" + std::to_string(o.gatewayPort));
    } else if (o.gameServerDir.empty()) {
        noGameServer = "the demo was given no game server";
    } else {
        if (gameDir.empty()) {
            std::string pattern = (fs::temp_directory_path() / "hollowmere-game-XXXXXX").string();
            if (::mkdtemp(pattern.data())) gameDir = pattern, ownGameDir = true;
        }
        auto accounts = o.accounts;
        if (phone) {
            auto issued = channelAccounts(*channel.scenario);
            accounts.insert(accounts.end(), issued.begin(), issued.end());
        }
        if (gameDir.empty())
            noGameServer = "no folder for the game server";
        else if (!game.start({o.gameServerDir, o.nodeModules, gameDir, accounts}))
            noGameServer = game.server().why();
    }
    Scene scene;
    FrameLoop loop(scene);
    TerminalView view(stdout, ::isatty(STDOUT_FILENO) != 0);
    loop.addFrameEndService([&] { view.observe(scene); });
    if (o.screen) o.screen->attach(loop);
    const bool watched = o.screen && o.screen->hasWindow();
    std::unique_ptr<DemoScreens> screens;
    if (o.screen && !o.screensDir.empty()) screens = std::make_unique<DemoScreens>(*o.screen, o.screensDir);
    auto sdk = installChannelSdk(o.platform, channel, loop, view);
    TerminalKeys keys(STDIN_FILENO);
    loop.addFrameStartService([&] { view.handleKeys(keys.take(), scene); });
    std::string stopped;  // why the walk-through did not run to its end
    std::size_t phasesShown = 0;
    try {
        resources().loadScene("Scenes/Start", scene);
        std::uint64_t endAt = 0, loadingAt = 0;
        DemoScript script(walkThrough(*phases, *watch, sdk, noGameServer, [&loop] { loop.requestQuit(); }));
        using clock = std::chrono::steady_clock;
        auto last = clock::now();
        std::uint64_t frame = 0;
        for (; frame < o.maxFrames && !loop.quitRequested(); ++frame) {
            if (watched) {
                // On the real clock, at the demo's frame rate.
                auto now = clock::now();
                loop.tick(std::chrono::duration<double>(now - last).count());
                last = now;
                std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(
                                                        std::chrono::duration<double>(o.frameSeconds)));
            } else {
                loop.tick(o.frameSeconds);
                // The sockets take real time. The session's wait comes first: the module's time
                // limits on it run on the frames, which must not outrun its answers while a
                // download keeps the transfers busy.
                if (!waitForSession(o.frameSeconds, script.awaitingNetwork()) &&
                    TransferManager::shared().runningCount() > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (o.step) {
                auto reached = phases->reached();
                for (; phasesShown < reached.size(); ++phasesShown) {
                    view.finish();
                    std::printf("demo: phase %zu: %s; press a key to go on\n", phasesShown + 1, reached[phasesShown].c_str());
                    std::fflush(stdout);
                    auto paused = clock::now();
                    keys.waitForKey();
                    script.stoodStill(clock::now() - paused);
                }
            }
            Node* offer = offerButton(scene);
            if (screens) screens->observe(scene, watch->phase, offer != nullptr);
            if (Node* btn = offer) {
                Vec3 at = btn->worldPosition();
                Log::info("demo: pressing the update prompt's button");
                scene.input().pressPointer({at.x, at.y});
                scene.input().releasePointer({at.x, at.y});
            }
            // Once the module runs, play the walk-through; it ends with the channel's exit, which
            // ends the loop. A load that never reaches the module, a prompt that stops the start
            // or a step whose state does not come ends the demo after a few frames.
            if (watch->moduleStarted && !endAt && script.advance(scene, scene.clock().time()) && !script.failure().empty()) {
                stopped = script.failure();
                endAt = frame + 5;
            }
            if (!loadingAt && watch->loading) loadingAt = frame;
            if (!endAt && loadingAt && !watch->moduleStarted && frame > loadingAt + 300) {
                stopped = "the module loading did not reach InitGame";
                endAt = frame;
            }
            if (!endAt && stoppedOnAPrompt(scene)) {
                stopped = "the start stopped on a prompt: " + promptText(scene);
                endAt = frame + 5;
            }
            if (endAt && frame >= endAt) break;
        }
        if (stopped.empty() && !phases->has("exit"))
            stopped = frame >= o.maxFrames ? "the walk-through did not end within " + std::to_string(o.maxFrames) + " frames"
                      : watched            ? "the window was closed before the channel's exit"
                                           : "the demo ended before the channel's exit";
    } catch (const std::exception& e) {
        Log::error(std::string("demo: ") + e.what());
        stopped = e.what();
    }
    int result = 0;
    if (!stopped.empty()) result = noGameServer.empty() ? 1 : 3;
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
    // The kept-alive connections go first: the server would otherwise wait for them to time out.
    TransferManager::shared().closeConnections();
    if (server) server->stop();
    Log::removeSink(watch);
    if (temporary) {
        std::error_code ec;
        fs::remove_all(dataDir, ec);
        if (ec) Log::error("demo: cannot remove the data folder " + dataDir + ": " + ec.message());
    }
    if (stopped.empty())
        Log::info("demo: the walk-through ran to the channel's exit");
    else
        Log::error("demo: stopped: " + stopped);
    Log::info(phases->summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()));
    Log::removeSink(phases);
    return result;
}

}  // namespace hm
