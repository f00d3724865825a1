// The hollowmere executable: reads the command line into the device facts, points the app
// package at its folder, loads the start scene (whose launcher boots the client) and runs the
// frame loop in real time, showing the launcher's panels in the terminal and, when asked for, in a
// window and in screenshots, until the terminal or the window is closed (or an interrupt or
// termination signal arrives) or --frames runs out. A phone start uses the simulated install of
// its platform unless another one is given. With --watch, a desktop start loads its module again
// each time the module file changes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/channel_setup.h"
#include "app/demo.h"
#include "app/quit_signals.h"
#include "app/screen_output.h"
#include "app/terminal_keys.h"
#include "app/terminal_view.h"
#include "bindings/call_bindings.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "launcher/launcher_types.h"
#include "network/network.h"
#include "network/network_types.h"
#include "platform/frame/frame_loop.h"
#include "platform/resources/resources.h"
#include "platform/system/device.h"
#include "platform/system/install_layout.h"
#include "platform/system/log.h"
#include "platform/system/quit_deadline.h"
#include "platform/transfer/transfer_manager.h"
#include "scripthost/live_reload.h"
#include "scripthost/script_watchdog.h"
#include "sdk/sdk_types.h"
#include "tools/command_line/command_line.h"
#include "ui/panels/panel_types.h"
#include "ui/ui_types.h"

namespace {

namespace cli = hm::cli;

const char* const kExitStatus =
    "Exit status: 0 the run ended as asked (the terminal or the window closed, a signal, --frames ran out); "
    "1 it failed (the start scene did not load, a screenshot was not written, script code would have ended the main "
    "thread); 2 the command line was refused.";
const char* const kDemoExitStatus =
    "Exit status: 0 the walk-through ran to the channel's exit; 1 a phase did not come, or the data folder or the "
    "update server could not be had; 2 the command line was refused; 3 there was no game server to log in to; "
    "128+N ended by signal N (130: SIGINT, 143: SIGTERM, 129: SIGHUP), its temporary folders removed.";

// The per-user data folder of a desktop program; empty when the environment names no home.
std::string defaultWritableFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/hollowmere";
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::string(home) + "/.local/share/hollowmere";
    return {};
}

// A folder of this program's in the per-user cache (what may be lost without loss); empty when
// the environment names no home.
std::string userCacheFolder(const std::string& name) {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/hollowmere/" + name;
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::string(home) + "/.cache/hollowmere/" + name;
    return {};
}

// Paths given relative to the working directory stay valid wherever they are used.
void makeAbsolute(std::string& path) {
    if (!path.empty()) path = std::filesystem::absolute(path).lexically_normal().string();
}

// What the command line gives, read into these and the device facts.
struct CommandLine {
    std::uint64_t frames = 0;
    double fps = 30;
    std::string platform = "windows-player";
    std::string assets = hm::installLayout().data("assets");
    std::string logFile;
    int reachability = 2;
    std::string channelFile;
    hm::ScreenOptions screen;
    std::vector<std::string> every;  // --screenshot-every N DIR
    hm::DemoOptions demo;
    std::string demoPlatform = "android";
    hm::ScriptLimits scriptLimits;
    bool watch = false;
    CLI::Option* appDataOption = nullptr;
    CLI::Option* platformOption = nullptr;
    CLI::Option* demoPlatformOption = nullptr;
    CLI::App* demoCommand = nullptr;
};

void addStartOptions(CLI::App& app, CommandLine& c) {
    hm::DeviceFacts& dev = hm::device();
    app.add_option("--frames", c.frames, "frames to run before quitting (0: until closed)")->check(cli::wholeNumber());
    app.add_option("--script-time-limit", c.scriptLimits.timeLimitSeconds,
                   "seconds a call into the script module may run before it is named and interrupted (0: no limit)")
        ->check(cli::nonNegativeNumber())
        ->capture_default_str();
    app.add_option("--script-heap-limit", c.scriptLimits.heapLimitMiB,
                   "the script module's managed heap cap in MiB (0: the runtime's own, no cap)")
        ->check(cli::wholeNumber())
        ->capture_default_str();
    app.add_option("--fps", c.fps, "frames per second")->check(cli::positiveNumber());
    app.add_option("--platform", c.platform, "platform kind: android, iphone, windows-editor, windows-player, other")
        ->check(cli::platformKind());
    app.add_option("--assets", c.assets, "the app package folder (UI templates, materials, text resources)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--install-location", dev.installLocation,
                   "install location (on Android the package file; default there: the simulated install " +
                       hm::installLayout().data("sim/android/base.apk") + ")");
    app.add_option("--content-folder", dev.contentFolder,
                   "packaged content folder (default on iPhone: the simulated install " +
                       hm::installLayout().data("sim/ios/Data/Raw") + ")");
    dev.persistentFolder = defaultWritableFolder();
    app.add_option("--writable-folder", dev.persistentFolder, "persistent writable folder (the data folder lies in it)")
        ->check(cli::folderOrNew());
    c.appDataOption = app.add_option("--app-data", dev.applicationData,
                                     "the application's data path (desktop: the module folder is beside it; default: "
                                     "the sample's)")
                          ->check(CLI::ExistingDirectory);
    app.add_flag("--watch", c.watch,
                 "desktop, with --app-data: load the module again when its file changes (once written completely)");
    app.add_option("--reachability", c.reachability, "network: 0 none, 1 carrier data, 2 local network")
        ->check(CLI::Range(0, 2));
    app.add_option("--log-file", c.logFile, "also write the log to this file (each line after its UTC time)")
        ->check(cli::fileToWrite());
    app.add_option("--gateway", hm::Network::_Gateway_Host,
                   "the game server's gateway host, an IPv4 address or a host name (resolved at the start); port " +
                       std::to_string(hm::Network::_Gateway_Port) + " (demo: --gateway-port)")
        ->transform(cli::ipv4Host());
    app.add_option("--web-url", hm::AppConst::WebUrl, "the update server's base URL, http:// or https://, ending in /")
        ->check(cli::baseUrl());
    app.add_option("--prefetch", hm::AppConst::Prefetch,
                   "files of an update (and of the resource pack) fetched ahead of the one being stored, "
                   "each stored in its turn (0: one at a time)")
        ->check(cli::wholeNumber())
        ->check(CLI::Range(0, hm::AppConst::kMaxPrefetch))
        ->capture_default_str();
    app.add_option("--ca-file", hm::TransferManager::shared().settings.caFile,
                   "certificate authorities (PEM) that https servers are verified against (default: the system's)")
        ->check(CLI::ExistingFile);
    const char* channelHelp = "the simulated channel's scenario, a JSON file (default: the built-in one)";
    app.add_option("--channel", c.channelFile, channelHelp)->check(CLI::ExistingFile);
}

void addScreenOptions(CLI::App& app, CommandLine& c) {
    // Defaults of the screen options say nothing useful: their help texts tell what happens.
    app.option_defaults()->always_capture_default(false);
    app.add_flag("--window", c.screen.window, "show the client in a window (mouse: the pointer, Escape: the back key)");
    app.add_option("--screenshot", c.screen.screenshot, "write a PNG of the last frame, drawn off screen")
        ->check(cli::fileToWrite());
    app.add_option("--screenshot-every", c.every, "write a PNG every N frames into the folder DIR")
        ->expected(2)
        ->type_name("N DIR")
        ->check(cli::nonEmpty());
    app.add_option("--screenshot-width", c.screen.shotWidth, "screenshots' width in pixels (default: the canvas's)")
        ->check(cli::wholeNumber(16, 8192));
    app.add_option("--font", c.screen.font, "the UI font (it must hold CJK glyphs)")->check(CLI::ExistingFile);
}

void addDemoCommand(CLI::App& app, CommandLine& c) {
    hm::DemoOptions& demo = c.demo;
    const hm::InstallLayout& layout = hm::installLayout();
    demo.simDir = layout.data("sim");
    demo.examplesDir = layout.data("update-server");
    demo.gameServerDir = layout.data("game-server");
    demo.nodeModules = layout.data("node_modules");
    demo.gameCodeCache = userCacheFolder("game-server");
    c.platformOption = app.get_option("--platform");
    CLI::App* cmd = c.demoCommand = app.add_subcommand(
        "demo", "a phone's first minute against the sample update and game servers on a fast virtual clock");
    // The demo's options show their defaults (the screen options before it do not).
    cmd->option_defaults()->always_capture_default();
    cmd->footer(kDemoExitStatus);
    cmd->add_option("--data-dir", demo.dataDir, "the writable folder (default: a fresh temporary one, removed at the end)")
        ->check(cli::folderOrNew())
        ->always_capture_default(false);
    c.demoPlatformOption = cmd->add_option("--platform", c.demoPlatform, "android or iphone (or --platform before demo)")
                               ->check(CLI::IsMember({"android", "iphone"}));
    cmd->add_option("--sim", demo.simDir, "the simulated installs")->check(CLI::ExistingDirectory);
    cmd->add_option("--examples", demo.examplesDir, "the sample update-server tree")->check(CLI::ExistingDirectory);
    cmd->add_option("--update-server", demo.updateServer,
                    "use this update server (a base URL) instead of serving the examples")
        ->check(cli::baseUrl());
    cmd->add_option("--max-frames", demo.maxFrames, "give up after this many frames")->check(cli::wholeNumber(1));
    cmd->add_option("--game-data", demo.gameDataDir,
                    "the sample game server's folder, where it keeps the saved line-ups (default: a fresh one)")
        ->check(cli::folderOrNew())
        ->always_capture_default(false);
    cmd->add_option("--gateway-port", demo.gatewayPort,
                    "a game server already runs with its gateway on this port (at --gateway); the demo "
                    "starts none (0: the demo starts the sample one on a free port)")
        ->check(cli::wholeNumber(0, 65535));
    cmd->add_option("--game-code-cache", demo.gameCodeCache,
                    "where the sample game server keeps its modules' compiled code between runs, so that it "
                    "starts sooner (\"\": nowhere)")
        ->check(CLI::Validator(
            [folder = cli::folderOrNew()](std::string& v) { return v.empty() ? std::string() : folder(v); }, ""));
    cmd->add_flag("--step", demo.step, "pause at each phase of the walk-through until a key is typed");
    cmd->add_option("--screens", demo.screensDir,
                    "write a PNG of each of the launcher's screens into this folder (extraction, "
                    "update offer, download, the module's screen)")
        ->check(cli::folderOrNew())
        ->always_capture_default(false);
    cmd->fallthrough();  // the screen options may follow "demo"
}

// A complaint about the command line, as the program's one line on stderr; the exit code.
int refused(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return cli::kExitUsage;
}

// --screenshot-every N DIR; false when N is no whole number above 0.
bool readScreenshotEvery(CommandLine& c) {
    if (c.every.empty()) return true;
    if (!cli::checkWholeNumber(c.every[0], 1, UINT64_MAX, &c.screen.every).empty()) return false;
    c.screen.everyDir = c.every[1];
    return true;
}

// The console, and the log file when one is asked for; the reason when it cannot be opened.
std::string attachLogSinks(const std::string& logFile) {
    hm::Log::addSink(std::make_shared<hm::ConsoleLogSink>());
    if (logFile.empty()) return {};
    try {
        hm::Log::addSink(std::make_shared<hm::FileLogSink>(logFile));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The module file of the desktop start.
std::string desktopModuleFile() {
    return hm::AppStart::desktopModuleFolder(hm::device().applicationData) + "/Hollowmere_HotFix.dll";
}

// --watch reloads a module of one's own on the desktop: the complaint when it cannot.
std::string checkWatch(const CommandLine& c) {
    const hm::DeviceFacts& dev = hm::device();
    if (*c.demoCommand) return "hollowmere: --watch reloads a desktop module: the demo runs the sample's";
    if (dev.platform != hm::PlatformKind::WindowsEditor && dev.platform != hm::PlatformKind::WindowsPlayer)
        return "hollowmere: --watch reloads a desktop module: --platform must be windows-editor or windows-player";
    if (c.appDataOption->count() == 0)
        return "hollowmere: --watch needs --app-data, the data path of the module's folder (its module folder lies beside it)";
    const std::string module = desktopModuleFile();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(module, ec))
        return "hollowmere: --watch: --app-data " + hm::logQuote(dev.applicationData, 120) +
               " is not a module's data path: there is no " + hm::logQuote(module, 160);
    return {};
}

// The device facts from the command line; the complaint when the options disagree.
std::string settleDevice(CommandLine& c) {
    hm::DeviceFacts& dev = hm::device();
    const bool demo = static_cast<bool>(*c.demoCommand);
    dev.platform = *hm::parsePlatformKind(c.platform);
    dev.screen = hm::simulatedScreen(dev.platform);
    dev.reachability = static_cast<hm::Reachability>(c.reachability);
    if (demo && c.platformOption->count() > 0) {
        // "--platform iphone demo" means an iPhone demo; a desktop kind has no demo.
        if (!dev.isPhone()) return "hollowmere: the demo is a phone start: --platform must be android or iphone";
        std::string chosen(hm::platformKindName(dev.platform));
        if (c.demoPlatformOption->count() > 0 && *hm::parsePlatformKind(c.demoPlatform) != dev.platform)
            return "hollowmere: --platform " + chosen + " and demo --platform " + c.demoPlatform + " disagree";
        c.demoPlatform = chosen;
    }
    if (dev.persistentFolder.empty() && !demo)
        return "hollowmere: no home folder is known: give the writable folder with --writable-folder";
    if (dev.platform == hm::PlatformKind::Android && dev.installLocation.empty())
        dev.installLocation = hm::installLayout().data("sim/android/base.apk");
    if (dev.platform == hm::PlatformKind::IPhone && dev.contentFolder.empty())
        dev.contentFolder = hm::installLayout().data("sim/ios/Data/Raw");
    for (std::string* path : {&dev.installLocation, &dev.contentFolder, &dev.persistentFolder, &dev.applicationData})
        makeAbsolute(*path);
    if (dev.applicationData.empty()) dev.applicationData = hm::installLayout().data("desktop/Assets");
    if (c.watch) return checkWatch(c);
    return {};
}

// The app package and every component type the start scene and the module may name.
void prepareTheClient(const std::string& assets, const hm::ScriptLimits& limits) {
    hm::setScriptLimits(limits);
    hm::resources().setPackageFolder(assets);
    auto& registry = hm::ComponentRegistry::global();
    hm::registerPanelComponentTypes(registry);
    hm::registerUiComponentTypes(registry);
    hm::registerNetworkComponentTypes(registry);
    hm::registerLauncherComponentTypes(registry);
    hm::useCallBindings();
    hm::registerSdkComponentTypes(registry);
}

int runTheDemo(CommandLine& c, const hm::ChannelChoice& channel) {
    c.demo.platform = *hm::parsePlatformKind(c.demoPlatform);
    c.demo.assetsDir = c.assets;
    hm::ScreenOutput output(c.screen);
    c.demo.screen = &output;
    c.demo.channel = channel;
    // A signal ends the demo between frames; one held in a script call ends it after the grace.
    hm::armQuitDeadline(5.0);
    return hm::runDemo(c.demo);
}

// A start in real time until the terminal or the window is closed, a signal comes or the frames
// run out.
int runInRealTime(const CommandLine& c, const hm::ChannelChoice& channel) {
    hm::DeviceFacts& dev = hm::device();
    hm::Scene scene;
    hm::FrameLoop loop(scene);
    hm::TerminalView view(stdout, ::isatty(STDOUT_FILENO) != 0);
    loop.addFrameEndService([&] { view.observe(scene); });
    hm::ScreenOutput output(c.screen);
    output.attach(loop);
    // A closed terminal (hang-up), an interrupt or a termination ends the run between frames.
    // A main thread held in a script call never reaches the next frame: the signal ends it then.
    hm::armQuitDeadline();
    loop.addFrameStartService([&] {
        if (hm::quitSignal()) loop.requestQuit();
    });
    hm::installChannelSdk(dev.platform, channel, loop, view);
    hm::TerminalKeys keys(STDIN_FILENO);
    loop.addFrameStartService([&] { view.handleKeys(keys.take(), scene); });
    std::unique_ptr<hm::LiveReload> reload;
    if (c.watch) {
        const std::string module = desktopModuleFile();
        reload = std::make_unique<hm::LiveReload>(
            module, module.substr(0, module.size() - 4) + ".pdb",
            hm::LiveReload::Entry{hm::AppStart::kEntryType, "InitGame"},
            [](std::vector<std::uint8_t> image, std::vector<std::uint8_t> symbols) {
                if (hm::AppStart::instance) hm::AppStart::instance->ReloadHotFix(std::move(image), std::move(symbols));
            });
        loop.addFrameStartService([&] { reload->poll(scene.clock().time()); });
        hm::Log::info("hollowmere: watching " + module + ": a change is loaded once it is written completely");
    }
    hm::Log::info("hollowmere: " + std::string(hm::platformKindName(dev.platform)) + ", app package " + c.assets +
                  ", writable folder " + dev.persistentFolder);
    try {
        hm::resources().loadScene("Scenes/Start", scene);
    } catch (const std::exception& e) {
        hm::Log::error(std::string("hollowmere: cannot load the start scene: ") + e.what());
        return 1;
    }
    std::uint64_t ran = loop.runRealTime(c.fps, c.frames);
    view.finish();
    bool shotsWritten = output.finish(scene);
    loop.shutdown();
    hm::TransferManager::shared().closeConnections();
    hm::uninstallChannelSdk(view);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", scene.clock().time());
    hm::Log::info("hollowmere: ran " + std::to_string(ran) + " frames in " + seconds + " s");
    return shotsWritten ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything installs handlers of its own: the run ends between frames on these.
    hm::catchQuitSignals();
    CLI::App app{"Hollowmere: the native host of the game client"};
    app.option_defaults()->always_capture_default();
    app.footer(kExitStatus);
    cli::addVersionFlag(app, "hollowmere");
    hm::device().workingDirectory = std::filesystem::current_path().string();
    CommandLine c;
    addStartOptions(app, c);
    addScreenOptions(app, c);
    addDemoCommand(app, c);
    if (auto status = cli::parseCommandLine(app, argc, argv, "hollowmere")) return *status;
    if (!readScreenshotEvery(c))
        return refused("hollowmere: --screenshot-every: N must be a whole number above 0, got " + hm::logQuote(c.every[0], 60));

    hm::ChannelChoice channel;
    if (!c.channelFile.empty()) {
        try {
            channel.scenario = hm::loadChannelScenario(c.channelFile);
            channel.source = c.channelFile;
        } catch (const hm::ChannelScenarioError& e) {
            return refused(std::string("hollowmere: --channel: ") + e.what());
        }
    }
    if (std::string why = attachLogSinks(c.logFile); !why.empty()) return refused("hollowmere: --log-file: " + why);
    if (std::string why = settleDevice(c); !why.empty()) return refused(why);
    prepareTheClient(c.assets, c.scriptLimits);
    return *c.demoCommand ? runTheDemo(c, channel) : runInRealTime(c, channel);
}
