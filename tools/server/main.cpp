// hollowmere-server: the update-server tools for whoever publishes the game's updates.
//   publish  add a version to a folder tree from a folder of resources
//   pack     replace the resource pack of a tree from a folder
//   check    read a tree (folder or live server) as phones will, and report what would break
//   serve    serve a tree on 127.0.0.1 for a local client, with the development server's faults
//   keygen   make the publisher's key pair (the lists' signatures; clients trust the public key)
//   new-module  a folder to start a script module from (what publish then ships)
//   refresh  renew the signed index of a tree (refresh_command.h)
// Each subcommand is one command object here: its options, and what it runs once they are read.
#include <CLI/CLI.hpp>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/system/files.h"
#include "platform/system/install_layout.h"
#include "platform/system/numbers.h"
#include "tools/command_line/command_line.h"
#include "tools/dev_server/dev_http_server.h"
#include "tools/server/check.h"
#include "tools/server/new_module.h"
#include "tools/server/publish.h"
#include "tools/server/refresh_command.h"
#include "tools/server/release_folder.h"
#include "tools/server/signing.h"
#include "tools/server/tree_source.h"

#ifndef HM_TRUSTED_PUBLIC_KEY
// Without the build setting the key is empty, and `check` then skips signatures and the index
// unless --trusted-key gives one.
#define HM_TRUSTED_PUBLIC_KEY ""
#endif

namespace {

using namespace hm;
namespace cli = hm::cli;

// Exit status 3: the work could not be done (a write failed); 1 and 2 are the shared ones.
constexpr int kExitWriteFailed = 3;

// The key a client of this build verifies with (the same build setting as the client's).
const std::string kBuildTrustedKey = HM_TRUSTED_PUBLIC_KEY;
// platformsFrom gives these words their meaning, so a word added here needs a case there.
const std::vector<std::string> kPlatformChoices{"android", "ios", "both"};

// Tests stop a publish between two writes the way a crash or a kill would: the environment
// variable names the write before which the process kills itself.
void killPoint(std::size_t index, const TreeWrite&) {
    // The variable is read once per process. The index is compared as text, so "3" matches the
    // write with index 3 and "03" matches none. SIGKILL cannot be caught, so no destructor or
    // handler tidies up.
    static const char* at = std::getenv("HM_SERVER_KILL_BEFORE_WRITE");
    if (at && std::to_string(index) == at) std::raise(SIGKILL);
}

// Relies on the option's check against the platform choices: any other word would switch both
// platforms off.
void platformsFrom(const std::string& p, bool& android, bool& ios) {
    android = p == "android" || p == "both";
    ios = p == "ios" || p == "both";
}

// The signing choice of publish and pack: exactly one of --key and --unsigned; the complaint
// when the command line has neither or both.
std::string keyOf(const std::string& file, bool unsignedLists, std::optional<std::string>& key) {
    // An empty result means the choice is valid. With --unsigned the key stays unset, which is how
    // the planner learns that there is nothing to sign with.
    if (!file.empty() && unsignedLists) return "--key and --unsigned exclude each other";
    if (file.empty() && !unsignedLists)
        return "give the publisher's key with --key (or --unsigned for clients that verify nothing)";
    if (!file.empty()) key = file;
    return {};
}

// For combinations of options that each passed the parser on its own; it gives them the same exit
// status as a refused command line.
int usageError(const std::string& command, const std::string& why) {
    std::cerr << "hollowmere-server " << command << ": " << why << " (see hollowmere-server " << command << " --help)\n";
    return cli::kExitUsage;
}

const char* const kPublishExitStatus =
    "Exit status: 0 written (with --dry-run: planned); 1 refused, nothing written; 2 the command line was refused; "
    "3 a write failed (run it again).";

// Runs a plan for the commands that write to a tree. The plan is made inside the try block, so a
// refusal raised while planning comes before any write of this run. PublishRefused gives status 1
// and any other exception status 3, even one thrown while planning.
int runPlan(const std::function<PublishPlan()>& makePlan, bool dryRun) {
    try {
        PublishPlan plan = makePlan();
        // The plan is printed before the writing starts, so the output shows what was intended
        // even when the run stops halfway.
        std::cout << plan.summary << plan.writes.plan();
        for (auto& w : plan.warnings) std::cerr << "warning: " << w << "\n";
        if (dryRun) {
            std::cout << "dry run: nothing written\n";
            return 0;
        }
        plan.writes.run(killPoint);
        std::cout << "done\n";
        return 0;
    } catch (const PublishRefused& e) {
        std::cerr << "refused: " << e.what() << "\n";
        return cli::kExitFailed;
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return kExitWriteFailed;
    }
}

// The command objects hold the variables their options write into, so they stay where main
// made them.
struct Command {
    // The options are bound to members by reference, so a copy would leave the parser writing into
    // the original. Copying is therefore ruled out.
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    CLI::App* cli = nullptr;
    // A CLI::App converts to true once the command line has selected it, so this has a meaning
    // only after parsing.
    bool chosen() const { return static_cast<bool>(*cli); }
};

// The plain strings take what the command line gives, with an empty string meaning not given;
// run() turns them into the optional and boolean fields of the options.
struct PublishCommand : Command {
    PublishOptions options;
    std::string platform = "both", buildMark, key;
    bool dryRun = false, unsignedLists = false;

    explicit PublishCommand(CLI::App& app) {
        cli = app.add_subcommand("publish", "add a version to TREE from the resources in FOLDER");
        cli->footer(kPublishExitStatus);
        // The folder need not exist yet, unlike the tree of `pack`, because publish can also begin
        // a new tree.
        cli->add_option("tree", options.tree, "the server's root folder (holds Hollowmere/UrlManage.txt)")->required();
        cli->add_option("--from", options.from, "the folder of the version's resources")->required()->check(CLI::ExistingDirectory);
        cli->add_option("--version", options.version, "the new version, v<major>.<minor>.<patch>")->required();
        cli->add_option("--platform", platform, "android, ios or both")->check(CLI::IsMember(kPlatformChoices));
        cli->add_option("--build-mark", buildMark, "the client build's Md5.txt (needed for a new tree)")->check(CLI::ExistingFile);
        cli->add_flag("--dry-run", dryRun, "print the plan, write nothing");
        cli->add_option("--key", key, "the publisher's private key (hollowmere-server keygen)")->check(CLI::ExistingFile);
        cli->add_flag("--unsigned", unsignedLists, "write the lists unsigned (for clients built without a trusted key)");
        addExpiryOption(cli, options.indexLifetime);
    }

    int run() {
        // The key choice is settled before planning, so a contradictory command line ends with the
        // usage status without the tree being looked at.
        if (std::string why = keyOf(key, unsignedLists, options.keyFile); !why.empty()) return usageError("publish", why);
        platformsFrom(platform, options.android, options.ios);
        if (!buildMark.empty()) options.buildMarkFile = buildMark;
        // Planning is passed as a function so that it runs inside runPlan's try block, where its
        // exceptions become exit statuses.
        return runPlan([&] { return planPublish(options); }, dryRun);
    }
};

// Follows the same pattern as PublishCommand and shares its exit statuses through runPlan, but
// works only on a tree that exists and takes neither a version nor a build mark.
struct PackCommand : Command {
    PackOptions options;
    std::string platform = "both", key;
    bool dryRun = false, unsignedLists = false;

    explicit PackCommand(CLI::App& app) {
        cli = app.add_subcommand("pack", "write TREE's resource pack (UpdateFile/DownResPack.txt) from FOLDER");
        cli->footer(kPublishExitStatus);
        cli->add_option("tree", options.tree, "the server's root folder")->required()->check(CLI::ExistingDirectory);
        cli->add_option("--from", options.from, "the folder of the pack's resources")->required()->check(CLI::ExistingDirectory);
        cli->add_option("--platform", platform, "android, ios or both")->check(CLI::IsMember(kPlatformChoices));
        cli->add_flag("--dry-run", dryRun, "print the plan, write nothing");
        cli->add_option("--key", key, "the publisher's private key")->check(CLI::ExistingFile);
        cli->add_flag("--unsigned", unsignedLists, "write the pack list unsigned");
        addExpiryOption(cli, options.indexLifetime);
    }

    int run() {
        if (std::string why = keyOf(key, unsignedLists, options.keyFile); !why.empty()) return usageError("pack", why);
        platformsFrom(platform, options.android, options.ios);
        return runPlan([&] { return planPack(options); }, dryRun);
    }
};

// The trusted key and the build mark are read into strings of their own first, because an option
// may name a file whose content, not its path, belongs in the options.
struct CheckCommand : Command {
    std::string root, platform = "both", buildMark, trusted, caFile;
    CheckOptions options;
    bool json = false;

    explicit CheckCommand(CLI::App& app) {
        cli = app.add_subcommand("check", "read TREE (a folder or an http:// URL) as phones will and report what breaks");
        cli->footer("Exit status: 0 phones start cleanly; 1 something phones would trip over, or the tree cannot be "
                    "read; 2 the command line was refused.");
        cli->add_option("tree", root, "a folder (relative ones from here), or the server's base URL")
            ->required()
            ->check(cli::treeAddress());
        cli->add_option("--local-version", options.localVersion, "the phone's version (default v0.0.0: every version)");
        cli->add_option("--platform", platform, "android, ios or both")->check(CLI::IsMember(kPlatformChoices));
        cli->add_option("--build-mark", buildMark, "the client build's Md5.txt, to compare with the server's")->check(CLI::ExistingFile);
        cli->add_flag("--json", json, "a JSON report for CI");
        // Set before parsing, so the build's key stays in force when --trusted-key is not given.
        options.trustedKey = kBuildTrustedKey;
        cli->add_option("--trusted-key", trusted,
                        "the public key phones verify with (64 hex digits or a .pub file; default: this build's; \"none\": skip)")
            ->always_capture_default(false);
        cli->add_option("--ca-file", caFile,
                        "certificate authorities (PEM) that an https server is verified against (default: the system's)")
            ->check(CLI::ExistingFile);
    }

    int run() {
        platformsFrom(platform, options.android, options.ios);
        try {
            // Read without trimming, since the mark is compared byte for byte; a key read from a
            // file is trimmed below.
            if (!buildMark.empty()) options.buildMark = files::readText(buildMark);
            // The word is tested before the file system, so a key file called "none" has to be
            // given as "./none". A value that is not a file is taken as the key itself.
            if (trusted == "none")
                options.trustedKey.clear();
            else if (!trusted.empty())
                options.trustedKey = files::isFile(trusted) ? std::string(trimSpace(files::readText(trusted))) : trusted;
            // Made inside the try block, so a source that throws ends with a message and status 1
            // like any other failure of the check.
            TreeSource source(root, caFile);
            CheckReport report = checkTree(source, options);
            std::cout << (json ? report.json() : report.text());
            // The report is printed in either case; the status depends on errors alone, so a tree
            // with only warnings exits with 0.
            return report.phonesStartCleanly() ? cli::kExitOk : cli::kExitFailed;
        } catch (const std::exception& e) {
            std::cerr << "check: " << e.what() << "\n";
            return cli::kExitFailed;
        }
    }
};

struct KeygenCommand : Command {
    std::string privatePath, publicPath;

    explicit KeygenCommand(CLI::App& app) {
        cli = app.add_subcommand("keygen", "make the publisher's Ed25519 key pair");
        cli->footer("Exit status: 0 written; 1 the keys could not be written; 2 the command line was refused.");
        cli->add_option("--private", privatePath, "where the private key goes (keep it with the publisher)")->required();
        cli->add_option("--public", publicPath, "where the public key goes (the client build's trusted key)")->required();
    }

    int run() {
        try {
            // Returns the public key as text, which the message below puts into the build setting
            // that client builds need.
            std::string pub = writeKeyPair(privatePath, publicPath);
            std::cout << "private key: " << privatePath << " (keep it secret; publish and pack sign with it)\n"
                      << "public key:  " << publicPath << "\nclient builds trust it with -DHM_TRUSTED_PUBLIC_KEY=" << pub << "\n";
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "keygen: " << e.what() << "\n";
            return cli::kExitFailed;
        }
    }
};

// The host API assembly of this build or install, and the client beside this program.
NewModuleOptions newModuleDefaults() {
    std::error_code ec;
    // The link leads to the running program itself, whatever the current folder or the name it was
    // started by. If it cannot be read, the bare name "hollowmere" is used for the client.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return {"", installLayout().lib("Hollowmere.Host.dll"), ec ? std::string("hollowmere") : (self.parent_path() / "hollowmere").string()};
}

struct NewModuleCommand : Command {
    // Filled before the constructor's body runs, so that capture_default_str shows the real paths
    // in the help text.
    NewModuleOptions options = newModuleDefaults();

    explicit NewModuleCommand(CLI::App& app) {
        cli = app.add_subcommand("new-module", "make FOLDER: a script module's source, its build line and its run line");
        cli->add_option("folder", options.folder, "the new module's folder (new or empty)")->required();
        cli->add_option("--host-api", options.hostApi, "the host API assembly it compiles against")->capture_default_str();
        cli->add_option("--client", options.client, "the hollowmere executable its run line starts")->capture_default_str();
    }

    int run() {
        try {
            std::cout << makeNewModule(options);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "new-module: " << e.what() << "\n";
            return 1;
        }
    }
};

// A signal handler may write an object of this type without a data race; the serving loop polls
// it.
volatile std::sig_atomic_t stopServing = 0;

struct ServeCommand : Command {
    std::string root;
    int port = 8088;
    // Vectors, so that each kind of fault can be given for several paths.
    std::vector<std::string> fails, slows, stalls, drops, shorts;

    explicit ServeCommand(CLI::App& app) {
        using Shape = cli::FaultSetting::Shape;
        cli = app.add_subcommand("serve", "serve TREE on 127.0.0.1 for a local client");
        cli->footer("Exit status: 0 ended by SIGINT or SIGTERM; 1 the port cannot be listened on (another server "
                    "has it); 2 the command line was refused. PATH is a request path, starting with /.");
        cli->add_option("tree", root, "the server's root folder")->required()->check(CLI::ExistingDirectory);
        cli->add_option("--port", port, "the port (0: any free one)")->check(cli::wholeNumber(0, 65535));
        // This affects only options added after it, so the default of --port is still shown.
        cli->option_defaults()->always_capture_default(false);  // the faults have none
        cli->add_option("--fail", fails, "PATH=STATUS: answer PATH with that status (100 to 599)")
            ->check(cli::faultSetting(Shape::Status));
        cli->add_option("--slow", slows, "PATH=BYTES:MS: send PATH in steps of BYTES, MS apart")
            ->check(cli::faultSetting(Shape::BytesAndMs));
        cli->add_option("--stall", stalls, "PATH=BYTES:MS: send BYTES of PATH, then stay silent for MS")
            ->check(cli::faultSetting(Shape::BytesAndMs));
        cli->add_option("--drop", drops, "PATH=BYTES: cut the connection after BYTES of PATH")
            ->check(cli::faultSetting(Shape::Bytes));
        cli->add_option("--short", shorts, "PATH=BYTES: announce PATH's full length, send BYTES")
            ->check(cli::faultSetting(Shape::Bytes));
    }

    // A fault's setting, already checked by the option's validator.
    static cli::FaultSetting read(const std::string& setting, cli::FaultSetting::Shape shape) {
        // For "/a.txt=100:50" with the shape BytesAndMs, the path is "/a.txt", `first` is 100 and
        // `second` is 50. With the shape Status, `first` carries the status instead.
        cli::FaultSetting f;
        cli::parseFaultSetting(setting, shape, &f);
        return f;
    }

    int run() {
        using Shape = cli::FaultSetting::Shape;
        DevHttpServer server(root);
        // The faults are set before the server starts, so even the first request meets them.
        for (auto& s : fails) {
            auto f = read(s, Shape::Status);
            server.failWith(f.path, static_cast<int>(f.first));
        }
        for (auto& s : slows) {
            auto f = read(s, Shape::BytesAndMs);
            server.slowBody(f.path, f.first, static_cast<int>(f.second));
        }
        for (auto& s : stalls) {
            auto f = read(s, Shape::BytesAndMs);
            server.stallBody(f.path, f.first, static_cast<int>(f.second));
        }
        for (auto& s : drops) {
            auto f = read(s, Shape::Bytes);
            server.dropMidBody(f.path, f.first);
        }
        for (auto& s : shorts) {
            auto f = read(s, Shape::Bytes);
            server.shortBody(f.path, f.first);
        }
        int bound = 0;
        try {
            // With --port 0 the system picks the port, so the address printed below uses the
            // returned number and not the option's value.
            bound = server.start(port);
        } catch (const std::exception&) {
            std::cerr << "hollowmere-server serve: --port " << port << ": cannot listen on 127.0.0.1:" << port
                      << " (another server has it, or it is not allowed)\n";
            return cli::kExitFailed;
        }
        // Installed only once the server listens. The handlers do no more than set the flag,
        // because stopping a server is not something a signal handler may do; the loop sees the
        // flag within about 50 ms and stops the server from this thread.
        std::signal(SIGINT, [](int) { stopServing = 1; });
        std::signal(SIGTERM, [](int) { stopServing = 1; });
        // std::endl flushes the line, so a script reading this output through a pipe gets the
        // address before the loop begins.
        std::cout << "serving " << root << " at http://127.0.0.1:" << bound << "/ (Ctrl-C ends)" << std::endl;
        while (!stopServing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.stop();
        return cli::kExitOk;
    }
};

}  // namespace

// Constructing the command objects registers their subcommands and options, so all of them exist
// before parsing. They stay alive to the end of main, because the parser writes into their members
// and run() reads them.
int main(int argc, char** argv) {
    CLI::App app{"hollowmere-server: publish, pack, check and serve the update server's tree"};
    // Exactly one subcommand is accepted, which is what lets the dispatch below end without an
    // error branch.
    app.require_subcommand(1);
    // Must come before the subcommands are made: they take over the option defaults at the moment
    // of their creation.
    app.option_defaults()->always_capture_default();
    cli::addVersionFlag(app, "hollowmere-server");
    app.footer("Exit status: 0 done; 1 refused, or found what phones would trip over (each subcommand's --help "
               "tells); 2 the command line was refused; 3 publish or pack: a write failed.");
    PublishCommand publish(app);
    PackCommand pack(app);
    CheckCommand check(app);
    KeygenCommand keygen(app);
    ServeCommand serve(app);
    NewModuleCommand newModule(app);
    RefreshCommand refresh(app);

    // A status means that the program ends here, for instance after a refused command line;
    // without one, a subcommand has been chosen.
    if (auto status = cli::parseCommandLine(app, argc, argv, "hollowmere-server")) return *status;

    if (newModule.chosen()) return newModule.run();
    if (keygen.chosen()) return keygen.run();
    if (publish.chosen()) return publish.run();
    if (pack.chosen()) return pack.run();
    if (check.chosen()) return check.run();
    // Receives runPlan so that its plan can be printed, written and turned into an exit status the
    // same way as for publish and pack.
    if (refresh.chosen()) return refresh.run(runPlan);
    // The other six subcommands have been ruled out and one is required, so this can only be
    // serve.
    return serve.run();
}
