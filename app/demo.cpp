#include "app/demo.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/demo_game.h"
#include "app/demo_screens.h"
#include "app/screen_output.h"
#include "app/demo_script.h"
#include "app/demo_update_server.h"
#include "app/offer_button.h"
#include "app/quit_signals.h"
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
#include "ui/panels/prompt_ui.h"

namespace hm {

namespace {

// The script module's resource-pack work that is still under way.
bool packBusy() {
    return (AppStart::instance && AppStart::instance->_DownResPack.running()) || AppStart::_CheckDownEnd.running() ||
           AppStart::_DownUrlFile.running();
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
        // A tenth of a millisecond: each answer of the connect's and the login's chain of
        // requests would otherwise wait up to a millisecond more for the frame that takes it.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

using Step = DemoScript::Step;

// A step that waits until the record holds the phase.
std::function<bool()> reachedPhase(const DemoPhases& phases, const char* name) {
    return [&phases, name] { return phases.has(name); };
}

// A step that waits for a state coming over the network; the session's error stops the wait at
// once, naming what did not come.
Step awaitOverNetwork(const DemoPhases& phases, const std::string& what, const char* phase) {
    Step s = DemoScript::await(what, reachedPhase(phases, phase));
    s.failure = [&phases, what] {
        std::string e = phases.sessionError();
        return e.empty() ? e : what + " did not come: " + e;
    };
    s.overNetwork = true;
    return s;
}

// The channel login (a failed one stops the walk-through at once), then the two-stage connect,
// the game login and the line-up from the server; without a game server, a stop saying why.
// `noGameServer` is read as the steps run: a server launched at the start that does not come up
// is known only later.
void loginSteps(std::vector<Step>& steps, const DemoPhases& phases, const std::string& noGameServer) {
    Step login = DemoScript::await("the channel login", reachedPhase(phases, "channel login"));
    login.failure = [&phases] {
        return phases.channelLoginFailed() ? "the channel login did not come: the channel reported a failed login"
                                           : std::string();
    };
    steps.push_back(login);
    Step server = DemoScript::await("the game login", [&noGameServer] { return noGameServer.empty(); });
    server.failure = [&noGameServer] {
        return noGameServer.empty() ? std::string() : "no game login after the channel login: " + noGameServer;
    };
    steps.push_back(server);
    if (!noGameServer.empty()) return;
    for (auto [name, what] : {std::pair{"gateway", "the gateway's answer"}, std::pair{"connector", "the connector's entry"},
                              std::pair{"game login", "the game login"},
                              std::pair{"line-up from the server", "the line-up from the server"}})
        steps.push_back(awaitOverNetwork(phases, what, name));
}

// The line-up screen played. The module saves a dragged team at once: the server's push
// confirms it before the rest of the screen is played (a refused save stops the wait as a
// session error). `lineupPlayed` is told once the screen has had its last change.
void lineupPlay(std::vector<Step>& steps, DemoPhases& phases, std::function<void()> lineupPlayed) {
    for (auto& s : DemoScript::lineupSteps()) {
        const bool drag = s.say.rfind("move the first team card", 0) == 0;
        if (drag) s.acted = [&phases] { phases.reach("card dragged"); };
        if (s.say == "turn the music down") s.acted = lineupPlayed;  // the last change on it
        steps.push_back(s);
        if (drag) steps.push_back(awaitOverNetwork(phases, "the server's push of the saved line-up", "server push"));
    }
    steps.push_back(DemoScript::click("back to the main screen", "LineupScreen/BackBtn", 1.0));
}

// The background pack download's end, the back key and the channel's exit dialog, which is
// confirmed; a channel without one tells the module (QuitGame), whose answer here is to end the
// game.
void exitSteps(std::vector<Step>& steps, DemoPhases& phases, const std::shared_ptr<SimulatedChannelSdk>& channel,
               std::function<void()> quit) {
    Step pack = DemoScript::await("the end of the background pack download",
                                  [&phases] { return phases.packDownloadStarted() && !packBusy(); }, 120);
    pack.act = [&phases](Scene&) {
        Log::info("demo: the background pack download has ended: " + std::to_string(AppStart::_down_index) + " of " +
                  std::to_string(AppStart::_down_lenght) + " files");
        phases.reach("resource pack");
    };
    steps.push_back(pack);
    Step back;
    back.say = "the back key";
    back.act = [&phases](Scene& scene) {
        phases.reach("back key");
        scene.input().pressBackKey();
        scene.input().releaseBackKey();
    };
    steps.push_back(back);
    Step confirm = DemoScript::await("the channel's exit dialog (or the module's QuitGame)", [channel, &phases] {
        return (channel && channel->exitDialogOpen()) || phases.has("quit game");
    }, 10);
    confirm.act = [channel, quit, &phases](Scene&) {
        if (channel && channel->exitDialogOpen()) {
            Log::info("demo: confirming the channel's exit dialog");
            channel->confirmExitDialog();
        } else {
            Log::info("demo: the application ends after the module's QuitGame");
            phases.reach("exit");
            quit();
        }
    };
    steps.push_back(confirm);
}

// The walk-through after the hand-over: the channel login, the two-stage connect, the game
// login and the line-up from the server, the line-up screen played and saved, the server's
// push, the background pack download's end, and the back key with the channel's exit dialog.
// Without a game server it stops after the channel login, saying why.
std::vector<Step> walkThrough(DemoPhases& phases, const std::shared_ptr<SimulatedChannelSdk>& channel,
                              const std::string& noGameServer, std::function<void()> quit,
                              std::function<void()> lineupPlayed) {
    std::vector<Step> steps;
    loginSteps(steps, phases, noGameServer);
    if (!noGameServer.empty()) return steps;
    lineupPlay(steps, phases, std::move(lineupPlayed));
    exitSteps(steps, phases, channel, std::move(quit));
    return steps;
}

// A fresh temporary folder named after `prefix`; empty when none can be made.
std::string freshFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Each removal of a run's small files waits on the file system's journal: the subfolders go side
// by side, a thread each (a few dozen files in a handful of folders), then the folder itself.
// Links are removed, never followed.
void removeTree(const std::filesystem::path& folder, std::error_code& ec) {
    std::vector<std::thread> parts;
    std::mutex failed;
    std::error_code walk;
    for (std::filesystem::directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk))
        if (it->is_directory(walk) && !it->is_symlink(walk))
            parts.emplace_back([&, sub = it->path()] {
                std::error_code e;
                removeTree(sub, e);
                std::lock_guard lock(failed);
                if (e && !ec) ec = e;
            });
    for (auto& part : parts) part.join();
    std::error_code e;
    std::filesystem::remove_all(folder, e);
    if (e && !ec) ec = e;
}

void removeFolder(const std::string& folder, bool sayWhy) {
    std::error_code ec;
    removeTree(folder, ec);
    if (ec && sayWhy) Log::error("demo: cannot remove the data folder " + folder + ": " + ec.message());
}

// The simulated install of the chosen phone, with the run's data folder.
void layOutDevice(const DemoOptions& o, const std::string& dataDir) {
    DeviceFacts& dev = device();
    dev.platform = o.platform;
    dev.screen = simulatedScreen(o.platform);
    dev.persistentFolder = dataDir;
    if (o.platform == PlatformKind::Android)
        dev.installLocation = o.simDir + "/android/base.apk";
    else
        dev.contentFolder = o.simDir + "/ios/Data/Raw";
    Log::info("demo: " + std::string(platformKindName(o.platform)) + " start, data folder " + dataDir);
}

// One run of the demo: what it set up (folders, servers, the channel), the frame loop with the
// terminal view, and the record of its phases.
class DemoRun {
public:
    explicit DemoRun(const DemoOptions& o) : o_(o) {}

    // The channel's scenario is settled first: the game server learns the accounts it issues.
    // Then the sample game server is launched with them, before anything else of the run, since
    // Node's start is the longest wait of the demo: it runs beside the update server's start and
    // the launcher's phases, and the demo waits for it once the module runs (settleGameServer).
    // Without one to start, noGameServer_ says why there is none to log in to.
    void launchGameServer() {
        channel_ = resolvedChannel(o_.channel);
        if (o_.gatewayPort > 0) return;  // one that runs already (useRunningGameServer)
        if (o_.gameServerDir.empty()) {
            noGameServer_ = "the demo was given no game server";
            return;
        }
        gameDir_ = o_.gameDataDir;
        if (gameDir_.empty() && !(gameDir_ = freshFolder("hollowmere-game")).empty()) ownGameDir_ = true;
        auto accounts = o_.accounts;
        if (o_.platform == PlatformKind::Android || o_.platform == PlatformKind::IPhone) {
            auto issued = channelAccounts(*channel_.scenario);
            accounts.insert(accounts.end(), issued.begin(), issued.end());
        }
        if (gameDir_.empty())
            noGameServer_ = "no folder for the game server";
        else if (!game_.launch({o_.gameServerDir, o_.nodeModules, gameDir_, accounts, o_.gameCodeCache}))
            noGameServer_ = game_.server().why();
        else
            gamePending_ = true;
    }

    // After a run that did not start (prepare() failed): the game server stops and its folder goes.
    void abandon() {
        game_.stop();
        if (ownGameDir_) removeFolder(gameDir_, false);
    }

    // The data folder and the update server; false (said in the log) when either cannot be had.
    bool prepare() {
        dataDir_ = o_.dataDir;
        temporary_ = dataDir_.empty();
        if (temporary_ && (dataDir_ = freshFolder("hollowmere-demo")).empty()) {
            Log::error("demo: cannot create a data folder");
            return false;
        }
        if (std::error_code ec; !std::filesystem::create_directories(dataDir_, ec) && ec) {
            Log::error("demo: cannot create the data folder " + dataDir_ + ": " + ec.message());
            return false;
        }
        if (!startUpdateServer()) {
            if (temporary_) removeFolder(dataDir_, true);
            return false;
        }
        layOutDevice(o_, dataDir_);
        return true;
    }

    // The frames up to the channel's exit (or the reason they stopped); the exit code.
    int run() {
        Log::addSink(phases_);
        listening_ = phases_->listen();
        began_ = std::chrono::steady_clock::now();
        if (o_.gatewayPort > 0) useRunningGameServer();
        Scene scene;
        FrameLoop loop(scene);
        TerminalView view(stdout, ::isatty(STDOUT_FILENO) != 0);
        loop.addFrameEndService([&] { view.observe(scene); });
        if (o_.screen) o_.screen->attach(loop);
        watched_ = o_.screen && o_.screen->hasWindow();
        if (o_.screen && !o_.screensDir.empty()) screens_ = std::make_unique<DemoScreens>(*o_.screen, o_.screensDir);
        auto sdk = installChannelSdk(o_.platform, channel_, loop, view);
        TerminalKeys keys(STDIN_FILENO);
        loop.addFrameStartService([&] { view.handleKeys(keys.take(), scene); });
        try {
            resources().loadScene("Scenes/Start", scene);
            DemoScript script(walkThrough(*phases_, sdk, noGameServer_, [&loop] { loop.requestQuit(); },
                                          [this] { lineupPlayed_ = true; }));
            runFrames(scene, loop, view, keys, script);
        } catch (const std::exception& e) {
            Log::error(std::string("demo: ") + e.what());
            stopped_ = e.what();
        }
        // The game server's processes take a while to end (tens of milliseconds for Node to give
        // its memory back): told now, they end while the frame loop shuts down, and finish() only
        // collects them.
        game_.askToStop();
        int result = stopped_.empty() ? 0 : noGameServer_.empty() ? 1 : 3;
        if (quitSignal() != 0) result = 128 + quitSignal();
        view.finish();
        if (screens_) screens_->finish(scene);
        if (o_.screen && !o_.screen->finish(scene) && result == 0) result = 1;
        loop.shutdown();
        uninstallChannelSdk(view);
        return result;
    }

    // Stops the servers, removes the temporary folders and says how the run ended.
    void finish() {
        // The kept-alive connections go first: the update server would otherwise wait for them to
        // time out. The game server's end and its folder's removal run beside the update server's.
        TransferManager::shared().closeConnections();
        std::thread game([this] {
            game_.stop();
            if (ownGameDir_) removeFolder(gameDir_, false);
        });
        if (server_) server_->stop();
        if (temporary_) removeFolder(dataDir_, true);
        game.join();
        if (stopped_.empty())
            Log::info("demo: the walk-through ran to the channel's exit");
        else
            Log::error("demo: stopped: " + stopped_);
        Log::info(phases_->summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count()));
        Log::removeSink(phases_);
        listening_.clear();
    }

private:
    using Clock = std::chrono::steady_clock;

    // A game server that runs already learns the logins this run's channel issues from the
    // accounts file in its folder (scripts/game-server.sh DIR), which it reads again when it
    // changes: they are added there before the channel logs in.
    void registerChannelLogins() {
        if (o_.platform != PlatformKind::Android && o_.platform != PlatformKind::IPhone) return;
        auto issued = channelAccounts(*channel_.scenario);
        issued.insert(issued.end(), o_.accounts.begin(), o_.accounts.end());
        if (o_.gameDataDir.empty()) {
            Log::info("demo: the game server's folder is not given (--game-data DIR): it accepts the channel's login "
                      "only if it issued it itself");
            return;
        }
        try {
            addGameServerAccounts(o_.gameDataDir + "/accounts.json", issued);
            Log::info("demo: the channel's login is registered with the game server in " + o_.gameDataDir);
        } catch (const std::exception& e) {
            Log::error("demo: cannot register the channel's login with the game server: " + std::string(e.what()));
        }
    }

    bool startUpdateServer() {
        if (!o_.updateServer.empty()) {
            AppConst::WebUrl = o_.updateServer;
            return true;
        }
        server_ = std::make_unique<DemoUpdateServer>();
        if (std::string why; !server_->start(o_.examplesDir, why)) {
            Log::error("demo: " + why);
            return false;
        }
        AppConst::WebUrl = server_->baseUrl();
        Log::info("demo: update server " + AppConst::WebUrl + " serving " + o_.examplesDir);
        return true;
    }

    void useRunningGameServer() {
        Network::_Gateway_Port = o_.gatewayPort;
        Log::info("demo: the game server's gateway " + Network::_Gateway_Host + ":" + std::to_string(o_.gatewayPort));
        registerChannelLogins();
    }

    // The module starts the channel login in InitGame and connects to the gateway as soon as the
    // login comes, which is delivered between frames: the gateway's port must be known before the
    // first frame after the module runs.
    void settleGameServer() {
        if (!gamePending_ || !phases_->has("module running")) return;
        gamePending_ = false;
        if (!game_.settle()) noGameServer_ = game_.server().why();
    }

    void runFrames(Scene& scene, FrameLoop& loop, TerminalView& view, TerminalKeys& keys, DemoScript& script) {
        std::uint64_t frame = 0;
        last_ = Clock::now();
        for (; frame < o_.maxFrames && !loop.quitRequested() && quitSignal() == 0; ++frame) {
            tick(loop, script);
            if (o_.step) pauseAtNewPhases(view, keys, script);
            pressTheOffer(scene);
            if (checkForAStop(scene, script, frame)) break;
        }
        if (quitSignal() != 0)
            stopped_ = "ended by " + signalName(quitSignal());
        else if (stopped_.empty() && !phases_->has("exit"))
            stopped_ = frame >= o_.maxFrames ? "the walk-through did not end within " + std::to_string(o_.maxFrames) + " frames"
                       : watched_            ? "the window was closed before the channel's exit"
                                             : "the demo ended before the channel's exit";
    }

    void tick(FrameLoop& loop, const DemoScript& script) {
        settleGameServer();
        if (watched_) {
            // On the real clock, at the demo's frame rate.
            auto now = Clock::now();
            loop.tick(std::chrono::duration<double>(now - last_).count());
            last_ = now;
            std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(o_.frameSeconds)));
            return;
        }
        loop.tick(o_.frameSeconds);
        // The sockets take real time. The session's wait comes first: the module's time limits
        // on it run on the frames, which must not outrun its answers while a download keeps the
        // transfers busy. A download gives up to a millisecond, and the next frame comes as soon
        // as one of its files is in (a frame per file, not a millisecond per file).
        if (!waitForSession(o_.frameSeconds, script.awaitingNetwork()) && TransferManager::shared().runningCount() > 0)
            TransferManager::shared().waitAndPump(Clock::now() + std::chrono::milliseconds(1), /*untilOneFinishes=*/true);
    }

    // --step: each phase reached since the last frame waits for a key.
    void pauseAtNewPhases(TerminalView& view, TerminalKeys& keys, DemoScript& script) {
        auto reached = phases_->reached();
        for (; phasesShown_ < reached.size() && quitSignal() == 0; ++phasesShown_) {
            view.finish();
            std::printf("demo: phase %zu: %s; press a key to go on\n", phasesShown_ + 1, reached[phasesShown_].c_str());
            std::fflush(stdout);
            auto paused = Clock::now();
            keys.waitForKey();
            script.stoodStill(Clock::now() - paused);
        }
    }

    DemoScreens::Phase screenPhase() const {
        if (lineupPlayed_) return DemoScreens::Phase::LineupPlayed;
        if (phases_->has("module loading")) return DemoScreens::Phase::Module;
        if (phases_->has("update download")) return DemoScreens::Phase::Download;
        if (phases_->has("version check")) return DemoScreens::Phase::VersionCheck;
        return DemoScreens::Phase::Extraction;
    }

    // The update prompt's button is pressed through the input API, as a player would.
    void pressTheOffer(Scene& scene) {
        Node* offer = offeredButton(scene);
        if (screens_) screens_->observe(scene, screenPhase(), offer != nullptr);
        if (!offer) return;
        Vec3 at = offer->worldPosition();
        Log::info("demo: pressing the update prompt's button");
        phases_->reach("update offer");
        scene.input().pressPointer({at.x, at.y});
        scene.input().releasePointer({at.x, at.y});
    }

    // Once the module runs, plays the walk-through; it ends with the channel's exit, which ends
    // the loop. A load that never reaches the module, a prompt that stops the start or a step
    // whose state does not come ends the demo after a few frames. True when the frames end here.
    bool checkForAStop(Scene& scene, DemoScript& script, std::uint64_t frame) {
        const bool moduleRunning = phases_->has("module running");
        if (moduleRunning && !endAt_ && script.advance(scene, scene.clock().time()) && !script.failure().empty()) {
            stopped_ = script.failure();
            endAt_ = frame + 5;
        }
        if (!loadingAt_ && phases_->has("module loading")) loadingAt_ = frame;
        if (!endAt_ && loadingAt_ && !moduleRunning && frame > loadingAt_ + 300) {
            stopped_ = "the module loading did not reach InitGame";
            endAt_ = frame;
        }
        if (!endAt_ && stoppedOnAPrompt(scene)) {
            stopped_ = "the start stopped on a prompt: " + promptText(scene);
            endAt_ = frame + 5;
        }
        return endAt_ && frame >= endAt_;
    }

    const DemoOptions& o_;
    std::string dataDir_;
    bool temporary_ = false;
    std::unique_ptr<DemoUpdateServer> server_;
    ChannelChoice channel_;
    DemoGame game_;
    std::string gameDir_;
    bool ownGameDir_ = false;
    bool gamePending_ = false;  // launched, not yet waited for
    std::string noGameServer_;  // why there is no game server to log in to
    std::shared_ptr<DemoPhases> phases_ = std::make_shared<DemoPhases>();
    std::vector<Subscription> listening_;  // of phases_, to the launcher's and the session's events
    Clock::time_point began_{}, last_{};
    bool watched_ = false;
    std::unique_ptr<DemoScreens> screens_;
    bool lineupPlayed_ = false;
    std::size_t phasesShown_ = 0;
    std::uint64_t endAt_ = 0, loadingAt_ = 0;
    std::string stopped_;  // why the walk-through did not run to its end
};

}  // namespace

int runDemo(const DemoOptions& o) {
    DemoRun demo(o);
    demo.launchGameServer();
    if (!demo.prepare()) {
        demo.abandon();
        return 1;
    }
    const int result = demo.run();
    demo.finish();
    return result;
}

}  // namespace hm
