// hollowmere-server: the update-server tools for whoever publishes the game's updates.
//   publish  add a version to a folder tree from a folder of resources
//   pack     replace the resource pack of a tree from a folder
//   check    read a tree (folder or live server) as phones will, and report what would break
//   serve    serve a tree on 127.0.0.1 for a local client, with the development server's faults
//   keygen   make the publisher's key pair (the lists' signatures; clients trust the public key)
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/system/files.h"
#include "platform/system/numbers.h"
#include "tools/dev_server/dev_http_server.h"
#include "tools/server/check.h"
#include "tools/server/publish.h"
#include "tools/server/release_folder.h"
#include "tools/server/signing.h"
#include "tools/server/tree_source.h"

#ifndef HM_TRUSTED_PUBLIC_KEY
#define HM_TRUSTED_PUBLIC_KEY ""
#endif

namespace {

using namespace hm;

// The key a client of this build verifies with (the same build setting as the client's).
const std::string kBuildTrustedKey = HM_TRUSTED_PUBLIC_KEY;

// Tests stop a publish between two writes the way a crash or a kill would: the environment
// variable names the write before which the process kills itself.
void killPoint(std::size_t index, const TreeWrite&) {
    static const char* at = std::getenv("HM_SERVER_KILL_BEFORE_WRITE");
    if (at && std::to_string(index) == at) std::raise(SIGKILL);
}

void platformsFrom(const std::string& p, bool& android, bool& ios) {
    android = p == "android" || p == "both";
    ios = p == "ios" || p == "both";
}

int runPlan(const std::function<PublishPlan()>& makePlan, bool dryRun) {
    try {
        PublishPlan plan = makePlan();
        std::cout << plan.summary << plan.writes.plan();
        if (dryRun) {
            std::cout << "dry run: nothing written\n";
            return 0;
        }
        plan.writes.run(killPoint);
        std::cout << "done\n";
        return 0;
    } catch (const PublishRefused& e) {
        std::cerr << "refused: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 2;
    }
}

volatile std::sig_atomic_t stopServing = 0;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"hollowmere-server: publish, pack, check and serve the update server's tree"};
    app.require_subcommand(1);
    const std::vector<std::string> platformChoices{"android", "ios", "both"};

    PublishOptions pub;
    std::string pubPlatform = "both", buildMark;
    bool pubDry = false;
    auto* publish = app.add_subcommand("publish", "add a version to TREE from the resources in FOLDER");
    publish->add_option("tree", pub.tree, "the server's root folder (holds Hollowmere/UrlManage.txt)")->required();
    publish->add_option("--from", pub.from, "the folder of the version's resources")->required()->check(CLI::ExistingDirectory);
    publish->add_option("--version", pub.version, "the new version, v<major>.<minor>.<patch>")->required();
    publish->add_option("--platform", pubPlatform, "android, ios or both")->check(CLI::IsMember(platformChoices));
    publish->add_option("--build-mark", buildMark, "the client build's Md5.txt (needed for a new tree)")->check(CLI::ExistingFile);
    publish->add_flag("--dry-run", pubDry, "print the plan, write nothing");
    std::string pubKey;
    bool pubUnsigned = false;
    publish->add_option("--key", pubKey, "the publisher's private key (hollowmere-server keygen)")->check(CLI::ExistingFile);
    publish->add_flag("--unsigned", pubUnsigned, "write the lists unsigned (for clients built without a trusted key)");

    PackOptions pack;
    std::string packPlatform = "both";
    bool packDry = false;
    auto* packCmd = app.add_subcommand("pack", "write TREE's resource pack (UpdateFile/DownResPack.txt) from FOLDER");
    packCmd->add_option("tree", pack.tree, "the server's root folder")->required()->check(CLI::ExistingDirectory);
    packCmd->add_option("--from", pack.from, "the folder of the pack's resources")->required()->check(CLI::ExistingDirectory);
    packCmd->add_option("--platform", packPlatform, "android, ios or both")->check(CLI::IsMember(platformChoices));
    packCmd->add_flag("--dry-run", packDry, "print the plan, write nothing");
    std::string packKey;
    bool packUnsigned = false;
    packCmd->add_option("--key", packKey, "the publisher's private key")->check(CLI::ExistingFile);
    packCmd->add_flag("--unsigned", packUnsigned, "write the pack list unsigned");

    std::string checkRoot, checkPlatform = "both", checkMark;
    CheckOptions checkOptions;
    bool json = false;
    auto* check = app.add_subcommand("check", "read TREE (a folder or an http:// URL) as phones will and report what breaks");
    check->add_option("tree", checkRoot, "a folder, or the server's base URL")->required();
    check->add_option("--local-version", checkOptions.localVersion, "the phone's version (default v0.0.0: every version)");
    check->add_option("--platform", checkPlatform, "android, ios or both")->check(CLI::IsMember(platformChoices));
    check->add_option("--build-mark", checkMark, "the client build's Md5.txt, to compare with the server's")->check(CLI::ExistingFile);
    check->add_flag("--json", json, "a JSON report for CI");
    checkOptions.trustedKey = kBuildTrustedKey;
    std::string trusted;
    check->add_option("--trusted-key", trusted,
                      "the public key phones verify with (64 hex digits or a .pub file; default: this build's; \"none\": skip)");

    std::string privatePath, publicPath;
    auto* keygen = app.add_subcommand("keygen", "make the publisher's Ed25519 key pair");
    keygen->add_option("--private", privatePath, "where the private key goes (keep it with the publisher)")->required();
    keygen->add_option("--public", publicPath, "where the public key goes (the client build's trusted key)")->required();

    std::string serveRoot;
    int port = 8088;
    std::vector<std::string> fails, slows, stalls, drops, shorts;
    auto* serve = app.add_subcommand("serve", "serve TREE on 127.0.0.1 for a local client");
    serve->add_option("tree", serveRoot, "the server's root folder")->required()->check(CLI::ExistingDirectory);
    serve->add_option("--port", port, "the port (0: any free one)")->check(CLI::Range(0, 65535));
    serve->add_option("--fail", fails, "PATH=STATUS: answer PATH with that status");
    serve->add_option("--slow", slows, "PATH=BYTES:MS: send PATH in steps of BYTES, MS apart");
    serve->add_option("--stall", stalls, "PATH=BYTES:MS: send BYTES of PATH, then stay silent for MS");
    serve->add_option("--drop", drops, "PATH=BYTES: cut the connection after BYTES of PATH");
    serve->add_option("--short", shorts, "PATH=BYTES: announce PATH's full length, send BYTES");

    CLI11_PARSE(app, argc, argv);

    auto keyOf = [](const std::string& file, bool unsignedLists, std::optional<std::string>& key) {
        if (!file.empty() && unsignedLists) throw CLI::ValidationError("--key", "--key and --unsigned exclude each other");
        if (file.empty() && !unsignedLists)
            throw CLI::ValidationError("--key", "give the publisher's key with --key (or --unsigned for clients that verify nothing)");
        if (!file.empty()) key = file;
    };
    if (*keygen) {
        try {
            std::string pub = writeKeyPair(privatePath, publicPath);
            std::cout << "private key: " << privatePath << " (keep it secret; publish and pack sign with it)\n"
                      << "public key:  " << publicPath << "\nclient builds trust it with -DHM_TRUSTED_PUBLIC_KEY=" << pub << "\n";
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "keygen: " << e.what() << "\n";
            return 1;
        }
    }
    if (*publish) {
        try {
            keyOf(pubKey, pubUnsigned, pub.keyFile);
        } catch (const CLI::Error& e) {
            return app.exit(e);
        }
        platformsFrom(pubPlatform, pub.android, pub.ios);
        if (!buildMark.empty()) pub.buildMarkFile = buildMark;
        return runPlan([&] { return planPublish(pub); }, pubDry);
    }
    if (*packCmd) {
        try {
            keyOf(packKey, packUnsigned, pack.keyFile);
        } catch (const CLI::Error& e) {
            return app.exit(e);
        }
        platformsFrom(packPlatform, pack.android, pack.ios);
        return runPlan([&] { return planPack(pack); }, packDry);
    }
    if (*check) {
        platformsFrom(checkPlatform, checkOptions.android, checkOptions.ios);
        if (!checkMark.empty()) checkOptions.buildMark = files::readText(checkMark);
        if (trusted == "none")
            checkOptions.trustedKey.clear();
        else if (!trusted.empty())
            checkOptions.trustedKey = files::isFile(trusted) ? std::string(trimSpace(files::readText(trusted))) : trusted;
        TreeSource source(checkRoot);
        CheckReport report = checkTree(source, checkOptions);
        std::cout << (json ? report.json() : report.text());
        return report.phonesStartCleanly() ? 0 : 1;
    }
    // serve
    DevHttpServer server(serveRoot);
    auto split = [](const std::string& spec, std::string& path, std::size_t& a, int& b) {
        auto eq = spec.rfind('=');
        if (eq == std::string::npos) throw CLI::ValidationError("fault", "expected PATH=VALUE: " + spec);
        path = spec.substr(0, eq);
        std::string v = spec.substr(eq + 1);
        auto colon = v.find(':');
        a = std::stoul(v.substr(0, colon));
        b = colon == std::string::npos ? 0 : std::stoi(v.substr(colon + 1));
    };
    try {
        std::string path;
        std::size_t a = 0;
        int b = 0;
        for (auto& s : fails) split(s, path, a, b), server.failWith(path, static_cast<int>(a));
        for (auto& s : slows) split(s, path, a, b), server.slowBody(path, a, b);
        for (auto& s : stalls) split(s, path, a, b), server.stallBody(path, a, b);
        for (auto& s : drops) split(s, path, a, b), server.dropMidBody(path, a);
        for (auto& s : shorts) split(s, path, a, b), server.shortBody(path, a);
        int bound = server.start(port);
        std::signal(SIGINT, [](int) { stopServing = 1; });
        std::signal(SIGTERM, [](int) { stopServing = 1; });
        std::cout << "serving " << serveRoot << " at http://127.0.0.1:" << bound << "/ (Ctrl-C ends)" << std::endl;
        while (!stopServing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.stop();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "serve: " << e.what() << "\n";
        return 2;
    }
}
