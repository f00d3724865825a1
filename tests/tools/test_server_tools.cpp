// The update-server tools against the launcher itself: trees that publish writes are read by real
// phone starts, a publish killed between any two writes leaves a tree that phones start on, and
// check finds each defect phones would trip over, the same over HTTP as in the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zip.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "formats/signed_list.h"
#include "formats/tree_index.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "platform/system/files.h"
#include "platform/system/md5.h"
#include "platform/system/numbers.h"
#include "platform/system/signature.h"
#include "platform/system/preferences.h"
#include "platform/transfer/transfer_manager.h"
#include "support/client.h"
#include "support/transfer_wait.h"
#include "support/trusted_key.h"
#include "tools/dev_server/dev_http_server.h"
#include "tools/server/check.h"
#include "tools/server/new_module.h"
#include "tools/server/check_index.h"
#include "tools/server/refresh.h"
#include "tools/server/publish.h"
#include "tools/server/published_tree.h"
#include "tools/server/release_folder.h"
#include "tools/server/signing.h"
#include "tools/server/tree_source.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

// POSIX leaves it to the program to declare this. runTool copies it so that the child gets the
// test's own environment plus, at times, one more variable.
extern char** environ;

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Files = std::map<std::string, std::string>;  // relative path -> content

// The build mark: publishing takes this path, while check below takes the file's text to compare
// with the tree's own mark.
const std::string kMark = HM_SOURCE_DIR "/assets/StreamingAssets/Md5.txt";
const std::string kKey = HM_SOURCE_DIR "/examples/keys/sample-publisher.key";  // the key this build trusts
// Its public key: the signed-update tests trust it whatever key the build was made with.
const std::string kSamplePublicKey(trimSpace(files::readText(HM_SOURCE_DIR "/examples/keys/sample-publisher.pub")));

// Three releases of a game's resources, each the whole folder as the team exports it.
const Files kRelease1 = {{"config/game.json", "{\"servers\": 4}\n"}, {"ui/icons/sword.png", "sword-2"}};
// Against the first release, game.json changes and the banner is new; the sword is the same. An
// update from v1.0.1 therefore has two files.
const Files kRelease2 = {{"config/game.json", "{\"servers\": 5}\n"}, {"ui/icons/sword.png", "sword-2"},
                         {"ui/banners/event.png", "banner-spring"}};
// Against the second release, the sword changes and the theme is new. The sword keeps its length
// of 7 bytes, so size alone would not show the change.
const Files kRelease3 = {{"config/game.json", "{\"servers\": 5}\n"}, {"ui/icons/sword.png", "sword-3"},
                         {"ui/banners/event.png", "banner-spring"}, {"audio/music/theme.ogg", "theme"}};

void writeAll(const TempDir& dir, const Files& files) {
    for (auto& [path, content] : files) dir.write(path, content);
}

// Maps each regular file's path, relative to the root and with forward slashes, to its content.
// Two results compare equal when the files and their bytes agree; empty folders do not show.
Files readTree(const std::string& root) {
    Files out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).generic_string()] = files::readText(e.path());
    return out;
}

// Publishes a whole release folder, signed with the sample key. planPublish works out the writes
// and run() carries them out; tests that call planPublish alone use the plan without touching the
// tree. The release folder is gone when this returns.
void publish(const std::string& tree, const Files& release, const std::string& version) {
    TempDir folder;
    writeAll(folder, release);
    PublishOptions o{tree, folder.path(), version, true, true, kMark, kKey};
    planPublish(o).writes.run();
}

// The same two steps for the files of the pack download, which are listed in DownResPack.txt and
// not under a version.
void pack(const std::string& tree, const Files& content) {
    TempDir folder;
    writeAll(folder, content);
    planPack({tree, folder.path(), true, true, kKey}).writes.run();
}

// A phone whose data folder holds the packaged files and then a release's files at its version.
struct Phone {
    DevHttpServer server;
    // Initialised before the constructor's body points WebUrl at this phone's server, so it holds
    // the earlier address for the destructor to put back. Phones that overlap must therefore end
    // in reverse order.
    std::string savedUrl = AppConst::WebUrl;
    std::unique_ptr<test::Client> client;

    explicit Phone(const std::string& tree) : server(tree) {
        server.start();
        AppConst::WebUrl = server.baseUrl();
        client = std::make_unique<test::Client>(PlatformKind::Android);
        device().installLocation = HM_SIM_DIR "/android/base.apk";
        fs::create_directories(data());
        // The packaged files are laid down here, before start(), so a test can put a release over
        // them with at() and settle the phone's state first. A phone without a call to at() stays
        // as packaged.
        fs::copy(HM_SIM_DIR "/ios/Data/Raw", data(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        storedPreferences().SetInt("ExtractRes", 1);
    }
    // The client goes first, while the server it talks to still runs: members such as the server
    // are destroyed after this body. Then the shared connections are closed, since the transfer
    // manager outlives the phone, and the address is restored.
    ~Phone() {
        client.reset();
        TransferManager::shared().closeConnections();
        AppConst::WebUrl = savedUrl;
    }
    std::string data(const std::string& rel = "") const { return client->writable.path() + "/hollowmere/" + rel; }
    // Lays the release over what the data folder already holds and then records the version.
    // Nothing checks that the two agree; the caller has to pass a matching pair.
    void at(const std::string& version, const Files& release) {
        for (auto& [path, content] : release) client->writable.write("hollowmere/" + path, content);
        client->writable.write("hollowmere/GameVersion.txt", version);
    }
    // Finds a prompt whose button is active, or gives null. The pointer is not owning and the list
    // that held the components ends on return, so callers use it at once, between two frames.
    PromptUI* offer() {
        std::vector<std::shared_ptr<Component>> all;
        client->scene().collectActiveComponents(all);
        for (auto& c : all)
            if (auto* p = dynamic_cast<PromptUI*>(c.get()); p && p->buttonNode() && p->buttonNode()->activeSelf()) return p;
        return nullptr;
    }
    // Starts, accepts the update offer if there is one, and runs until the module loads.
    bool startAndUpdate() {
        client->start();
        // The prompt may still be in the scene on the frames after the click; this keeps the
        // condition, which runs before each frame, from clicking again.
        bool pressed = false;
        // True once the log shows the module being loaded, false after 20 seconds of real time. It
        // does not say whether an update was taken, so callers check version() and the files too.
        return test::runUntil(*client->world, [&] {
            if (!pressed)
                if (PromptUI* p = offer()) {
                    // A press and a release at one point with no frame between them; the button's
                    // world x and y serve as the pointer position.
                    Vec3 at = p->buttonNode()->worldPosition();
                    client->scene().input().pressPointer({at.x, at.y});
                    client->scene().input().releasePointer({at.x, at.y});
                    pressed = true;
                }
            return client->log->contains("launcher: LoadHotFixAssembly");
        }, 20);
    }
    std::string version() { return files::readText(data("GameVersion.txt")); }
    // Checks just the files that the release names; other files in the data folder are no failure.
    // EXPECT lets one call report each file that differs.
    void expectHolds(const Files& release) {
        for (auto& [path, content] : release) EXPECT_EQ(files::readText(data(path)), content) << path;
    }
};

// Checks a folder or, given a URL, a served tree. The default key is read anew at each call, so a
// TrustedKeyFor in scope takes effect; an empty key leaves signatures out of the check.
CheckReport check(const std::string& root, const std::string& local = "v0.0.0",
                  const std::string& trustedKey = UpdateTrust::TrustedKey) {
    TreeSource source(root);
    CheckOptions o;
    o.localVersion = local;
    o.buildMark = files::readText(kMark);
    o.trustedKey = trustedKey;
    return checkTree(source, o);
}

std::string describe(const CheckReport& r) { return r.text(); }

// Each publish adds a line to the version list and a file list of its own. Phones at three older
// states must then all end with the whole of the third release, whichever lists they had to go
// through.
TEST(Publish, ThreeVersionsReachEveryOlderPhoneWithIdenticalFiles) {
    TempDir tree;
    publish(tree.path(), kRelease1, "v1.0.1");
    publish(tree.path(), kRelease2, "v1.0.2");
    publish(tree.path(), kRelease3, "v1.0.3");
    pack(tree.path(), {{"maps/north.png", "map-north"}});
    const std::string res = tree.path() + "/Hollowmere/res/";
    // One line for each version, oldest first, with no line break at the end; the check test below
    // counts a final break as a finding.
    EXPECT_EQ(files::readText(res + "VersionManage.txt"), "1|v1.0.1|0.01\n1|v1.0.2|0.01\n1|v1.0.3|0.01");
    // Only what changed goes into a version's list.
    EXPECT_EQ(files::readText(res + "UpdateFile/1102.txt").find("sword"), std::string::npos);
    // The list of v1.0.3 is 1103.txt, a 1 followed by the version's digits. The sword changed in
    // that release, so it is named here and is absent from 1102.txt.
    EXPECT_NE(files::readText(res + "UpdateFile/1103.txt").find("|ui/icons/sword.png"), std::string::npos);
    CheckReport report = check(tree.path());
    EXPECT_TRUE(report.findings.empty()) << describe(report);

    struct Start {
        const char* version;
        // Null leaves the phone with its packaged files, which is the v1.0.0 start.
        const Files* release;
    } starts[] = {{"v1.0.0", nullptr}, {"v1.0.1", &kRelease1}, {"v1.0.2", &kRelease2}};
    for (auto& s : starts) {
        SCOPED_TRACE(s.version);
        Phone phone(tree.path());
        if (s.release) phone.at(s.version, *s.release);
        ASSERT_TRUE(phone.startAndUpdate());
        EXPECT_EQ(phone.version(), "v1.0.3");
        // A phone at v1.0.1 gets the banner through the list of v1.0.2 and the theme through that
        // of v1.0.3, so this fails if a version in between is skipped.
        phone.expectHolds(kRelease3);
        EXPECT_TRUE(phone.client->log->texts(LogLevel::Error).empty());
    }
}

// Runs the tool in a process of its own, killed before the given write (0: never).
int runTool(std::vector<std::string> args, int killBefore) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // Added to the child's environment alone; the test's own is unchanged. With 0 the variable is
    // not added and the tool runs to its end.
    if (killBefore > 0) env.push_back("HM_SERVER_KILL_BEFORE_WRITE=" + std::to_string(killBefore));
    args.insert(args.begin(), HM_SERVER_EXE);
    // The pointers are taken after args and env have reached their final size: a later insert or
    // push_back could move the strings and leave these arrays pointing at freed memory.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    // posix_spawn gets no lengths; a null pointer ends each array.
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Just standard output is silenced, so the tool's errors still appear in the test's output.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int rc = posix_spawn(&child, HM_SERVER_EXE, &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    // No child exists when the spawn fails, so there is nothing to wait for. -1 cannot be mistaken
    // for an exit status or a signal.
    if (rc != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // The shell's convention for a death by signal: SIGKILL is 9, so a killed tool gives 137,
    // apart from the small statuses with which the tool itself ends.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// For each write k the tool is killed just before it. The tree left behind must let a phone at
// v1.0.1 start, and a second run must complete the release for another phone.
TEST(Publish, KilledBeforeAnyWriteLeavesATreePhonesStartOn) {
    TempDir base, next;
    publish(base.path(), kRelease1, "v1.0.1");
    pack(base.path(), {{"maps/north.png", "map-north"}});
    writeAll(next, kRelease2);
    // This plan is used for its number of writes and is not run, so the base tree stays at v1.0.1.
    // The tool is later given the same release, version and key, which makes the number hold for
    // it too.
    PublishOptions o{base.path(), next.path(), "v1.0.2", true, true, std::nullopt, kKey};
    const std::size_t writes = planPublish(o).writes.writes().size();
    // The passing index (the old and the new lists); two files; the older list that names the
    // changed one, and its signature; the new list and its signature; the version list; the index.
    ASSERT_EQ(writes, 9u);
    // Counting starts at 1 because runTool takes 0 as "do not kill".
    for (std::size_t k = 1; k <= writes; ++k) {
        SCOPED_TRACE("killed before write " + std::to_string(k));
        // Killed before its last write, the index of the finished tree, the tree holds the new
        // release under the passing index: phones take it whole, and refresh finishes the index.
        const bool beforeIndex = k == writes;
        // A fresh copy for each k, so that what one interrupted run left cannot help or harm the
        // next.
        TempDir tree;
        fs::copy(base.path(), tree.path(), fs::copy_options::recursive);
        const std::vector<std::string> args = {"publish", tree.path(), "--from", next.path(), "--version", "v1.0.2", "--key", kKey};
        // Proves that write k was really reached: a tool with fewer writes would end by itself
        // with another status.
        ASSERT_EQ(runTool(args, static_cast<int>(k)), 128 + SIGKILL);
        // Asks just that phones start: a half-published tree may have lesser findings. The
        // completed tree below must have none.
        CheckReport report = check(tree.path(), "v1.0.1");
        EXPECT_TRUE(report.phonesStartCleanly()) << describe(report);
        {
            // The inner scope ends this phone, its server and its WebUrl before the tool changes
            // the tree again and a second phone is made.
            Phone phone(tree.path());
            phone.at("v1.0.1", kRelease1);
            ASSERT_TRUE(phone.startAndUpdate());
            // The version list is write 8 and the finished index write 9. Killed before writes 1
            // to 8, the tree does not offer v1.0.2 yet; killed before 9, it does.
            EXPECT_EQ(phone.version(), beforeIndex ? "v1.0.2" : "v1.0.1");  // the version line comes last of the lists
            EXPECT_TRUE(phone.client->log->texts(LogLevel::Error).empty());
        }
        // Publishing again completes the release (refreshing, when only the index was missing).
        if (beforeIndex)
            ASSERT_EQ(runTool({"refresh", tree.path(), "--key", kKey}, 0), 0);
        else
            ASSERT_EQ(runTool(args, 0), 0);
        report = check(tree.path(), "v1.0.1");
        EXPECT_TRUE(report.findings.empty()) << describe(report);
        Phone phone(tree.path());
        // A new phone at v1.0.1, not the one above, so the completed tree has to deliver the whole
        // update by itself.
        phone.at("v1.0.1", kRelease1);
        ASSERT_TRUE(phone.startAndUpdate());
        EXPECT_EQ(phone.version(), "v1.0.2");
        phone.expectHolds(kRelease2);
    }
}

// The entries of a zip file, by name.
Files zipEntries(const std::string& path) {
    // An archive that cannot be opened gives an empty map, which fails the callers' comparisons
    // without a special case.
    Files out;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // The size is that of the uncompressed entry, which is also what zip_fread delivers, so
        // the result can be compared with the source files.
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        out[st.name] = bytes;
    }
    zip_close(z);
    return out;
}

// A folder named *.bundle or *.manifest is published as the resource bundle packed from it, the
// same bytes each time, so an unchanged bundle is not published again and a changed one is.
TEST(Publish, BundleFoldersArePackedIntoResourceBundles) {
    TempDir tree, release;
    const Files lineup = {{"templates/LineupScreen.json", "{}"}, {"pictures/hero.png", "png-1"}};
    writeAll(release, {{"config/game.json", "{}"}});
    // The two lineup files go below lineup.bundle, so packing must strip that prefix: the archive
    // is later compared with the map's own shorter names.
    for (auto& [path, content] : lineup) release.write("bundles/lineup.bundle/" + path, content);
    release.write("bundles/bundles.manifest/manifest.json", "{\"bundles\": [\"lineup.bundle\"]}");
    PublishOptions o{tree.path(), release.path(), "v1.0.1", true, true, kMark, kKey};
    PublishPlan plan = planPublish(o);
    EXPECT_NE(plan.summary.find("new       bundles/lineup.bundle"), std::string::npos) << plan.summary;
    EXPECT_NE(plan.summary.find("(a resource bundle packed from the folder's 2 files)"), std::string::npos) << plan.summary;
    plan.writes.run();
    const std::string res = tree.path() + "/Hollowmere/res/";
    // Compares names and contents together, so a stray or missing entry in the bundle fails too.
    EXPECT_EQ(zipEntries(res + "AssetsBundle/bundles/lineup.bundle"), lineup);
    EXPECT_EQ(zipEntries(res + "AssetsBundle/bundles/bundles.manifest").size(), 1u);
    const std::string list = files::readText(res + "UpdateFile/1101.txt");
    // The list treats the bundle as one file. The files inside it must not be listed, since the
    // tree does not hold them separately.
    EXPECT_NE(list.find("|bundles/lineup.bundle|"), std::string::npos) << list;
    EXPECT_EQ(list.find("templates/LineupScreen.json"), std::string::npos) << list;
    EXPECT_TRUE(check(tree.path()).phonesStartCleanly()) << describe(check(tree.path()));

    // Packed again, the unchanged folders give the same bundles; a changed picture changes one.
    release.write("bundles/lineup.bundle/pictures/hero.png", "png-2");
    // The same folder is planned again under a newer version. With just the picture changed, a
    // difference in any other bundle would mean that packing does not repeat its bytes.
    o.version = "v1.0.2";
    plan = planPublish(o);
    EXPECT_NE(plan.summary.find("changed   bundles/lineup.bundle"), std::string::npos) << plan.summary;
    EXPECT_EQ(plan.summary.find("bundles.manifest"), std::string::npos) << plan.summary;
    // The two are config/game.json and bundles.manifest; lineup.bundle, the third published file,
    // is the changed one.
    EXPECT_NE(plan.summary.find("unchanged 2 files"), std::string::npos) << plan.summary;

    // A bundle folder with a link, or with no file, is refused by name.
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        const char* named;
    } cases[] = {
        {"a link inside", [](const TempDir& d) { fs::create_symlink("/etc/passwd", d / "b/x.bundle/passwd"); },
         "b/x.bundle/passwd: a link"},
        {"no file", [](const TempDir& d) { fs::create_directories(d / "b/y.bundle/empty"); }, "b/y.bundle holds no file"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir bad, other;
        // A bundle and a plain file that are in order, so the refusal can come just from what make
        // adds.
        bad.write("b/x.bundle/a.json", "{}");
        bad.write("config/game.json", "{}");
        // Called after the writes above because create_symlink needs the folder b/x.bundle to
        // exist.
        c.make(bad);
        try {
            planPublish({other.path(), bad.path(), "v1.0.1", true, true, kMark, kKey});
            // Reached when planPublish returns without throwing. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "not refused";
        } catch (const PublishRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

// A publish with another key signs the version lists it writes; the pack list keeps the old
// key's signature until pack is run, and publish says so.
TEST(Publish, ANewKeyWarnsThatThePackListIsSignedByTheOldOne) {
    TempDir tree, keys, release;
    publish(tree.path(), kRelease1, "v1.0.1");
    pack(tree.path(), {{"maps/north.png", "map-north"}});
    writeAll(release, kRelease2);
    PublishOptions o{tree.path(), release.path(), "v1.0.2", true, true, std::nullopt, kKey};
    // The control: with the old key there is no warning, so the one found below comes from the
    // changed key file alone.
    EXPECT_TRUE(planPublish(o).warnings.empty());  // the same key: nothing to say
    writeKeyPair(keys / "new.key", keys / "new.pub");
    o.keyFile = keys / "new.key";
    PublishPlan plan = planPublish(o);
    // Stops the test when the number is wrong, since the lines below read warnings[0].
    ASSERT_EQ(plan.warnings.size(), 1u);
    EXPECT_NE(plan.warnings[0].find("Hollowmere/res/UpdateFile/DownResPack.txt is not signed by this key"),
              std::string::npos) << plan.warnings[0];
    EXPECT_NE(plan.warnings[0].find("hollowmere-server pack"), std::string::npos);
}

// new-module lays out a module's source with its build and run lines in a new folder only.
TEST(NewModule, MakesTheTemplateInANewOrEmptyFolderOnly) {
    TempDir root;
    const std::string api = root / "Host.dll", client = root / "hollowmere";
    // Both files exist so that the first call passes; the last call shows that a missing Host.dll
    // is refused.
    root.write("Host.dll", "dll");
    root.write("hollowmere", "exe");
    // The folder's name has an apostrophe and a space, which the module's files must survive.
    EXPECT_NO_THROW(makeNewModule({root / "it's mine", api, client}));
    for (const char* f : {"src/GameStart.cs", "build.sh", "run.sh"}) EXPECT_TRUE(files::isFile(root / "it's mine/" + std::string(f))) << f;
    // The script takes HOST_API from the environment when it is set and otherwise this path, in
    // single quotes so that the shell leaves it as it is.
    EXPECT_NE(files::readText(root / "it's mine/build.sh").find("HOST_API=${HOST_API:-'" + api + "'}"), std::string::npos);
    EXPECT_NE(files::readText(root / "it's mine/run.sh").find("--app-data Assets"), std::string::npos);
    EXPECT_TRUE((fs::status(root / "it's mine/run.sh").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_THROW(makeNewModule({root / "it's mine", api, client}), PublishRefused);  // not empty: nothing replaced
    EXPECT_THROW(makeNewModule({root / "other", root / "missing.dll", client}), PublishRefused);
    // The refusal has to come before the folder is made, so a mistyped path leaves nothing behind.
    EXPECT_FALSE(fs::exists(root / "other"));
}

TEST(Publish, RefusesWhatPhonesCouldNotUse) {
    TempDir tree;
    // v1.0.10 is chosen for the case of v1.1.0: with the dots dropped the digits are 110 against
    // 1010, so v1.1.0 counts as older although its middle part is higher.
    publish(tree.path(), kRelease1, "v1.0.10");
    // A picture of the whole tree, compared after each refusal to show that no file was added,
    // changed or removed.
    const Files before = readTree(tree.path());
    struct Case {
        const char* what;
        Files release;
        const char* version;
        // A piece of the reason, so that a case cannot pass by being refused for something else.
        const char* refusal;
    } cases[] = {
        {"a bar in a name", {{"ui/a|b.png", "x"}}, "v1.0.11", "\"|\""},
        {"a line break in a name", {{"ui/a\nb.png", "x"}}, "v1.0.11", "line break"},
        {"a backslash in a name", {{"ui\\a.png", "x"}}, "v1.0.11", "backslash"},
        {"an empty file", {{"ui/a.png", ""}}, "v1.0.11", "empty"},
        {"the same version", kRelease2, "v1.0.10", "not newer"},
        {"digits that compare lower", kRelease2, "v1.1.0", "not newer than v1.0.10"},
        {"not a version", kRelease2, "1.0.11", "not of the form"},
        {"two parts only", kRelease2, "v1.1", "not of the form"},
        {"four parts", kRelease2, "v1.0.11.1", "not of the form"},
        {"an empty part", kRelease2, "v1..11", "not of the form"},
        {"a letter after the digits", kRelease2, "v1.0.11a", "not of the form"},
        {"nothing after the last dot", kRelease2, "v1.0.", "not of the form"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        writeAll(folder, c.release);
        try {
            // run() is part of the attempt: a plan that is wrongly accepted changes the tree, and
            // the comparison after the catch shows what it did. The two empty options give neither
            // a build mark nor a key.
            planPublish({tree.path(), folder.path(), c.version, true, true, std::nullopt, std::nullopt}).writes.run();
            ADD_FAILURE() << "published";
        } catch (const PublishRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        EXPECT_EQ(readTree(tree.path()), before);
    }
    // A link in the release folder is refused too: it could publish any file of this machine.
    TempDir folder;
    // A regular file with content, so the folder is not refused for being empty and the link is
    // the one thing wrong with it.
    folder.write("ui/a.png", "x");
    fs::create_symlink("/etc/hostname", folder.path() + "/ui/host.png");
    EXPECT_THROW(planPublish({tree.path(), folder.path(), "v1.0.11", true, true, std::nullopt, std::nullopt}), PublishRefused);
}

// Each case makes one defect in a copy of a clean tree and expects exactly one finding, at a given
// file and line, both from the folder and through a server. The clean tree's own report is checked
// at the end.
TEST(Check, FindsEachDefectInTheFolderAndOverHttp) {
    TempDir clean;
    publish(clean.path(), kRelease1, "v1.0.1");
    publish(clean.path(), kRelease2, "v1.0.2");
    pack(clean.path(), {{"maps/north.png", "map-north"}});
    const std::string res = "Hollowmere/res/";
    using Edit = std::function<void(const TempDir&)>;
    auto replace = [](const std::string& file, const std::string& from, const std::string& to) {
        // The captures are copies, because the edit runs long after the arguments of replace are
        // gone.
        return [=](const TempDir& t) {
            std::string text = files::readText(t / file);
            text.replace(text.find(from), from.size(), to);
            t.write(file, text);
        };
    };
    struct Case {
        const char* what;
        Edit edit;
        // Where the finding is reported, which need not be the file edited: a missing banner is
        // reported at the line of 1102.txt that names it.
        std::string file;
        // Counted from 1; 0 stands for the file as a whole, as when no line has this app's key.
        int line;
        const char* says;
        // True for an error, which must make phonesStartCleanly false; false for a lesser finding,
        // with which phones still start.
        bool error;
    } cases[] = {
        {"CRLF in a file list", replace(res + "UpdateFile/1101.txt", "\n", "\r\n"),
         res + "UpdateFile/1101.txt", 1, "carriage return", false},
        {"CRLF in a file list's path", replace(res + "UpdateFile/1101.txt", "game.json|", "game.json\r|"),
         res + "UpdateFile/1101.txt", 1, "a name that ends with one", true},
        {"BOM in the version list", replace(res + "VersionManage.txt", "1|v1.0.1", "\xEF\xBB\xBF" "1|v1.0.1"),
         res + "VersionManage.txt", 1, "byte-order mark", true},
        {"a final line break in the version list", replace(res + "VersionManage.txt", "v1.0.2|0.01", "v1.0.2|0.01\n"),
         res + "VersionManage.txt", 2, "ends with a line break", false},
        {"a flag-1 line without its size", replace(res + "VersionManage.txt", "1|v1.0.2|0.01", "1|v1.0.2"),
         res + "VersionManage.txt", 2, "fewer than three fields", true},
        {"a size that is not a number", replace(res + "VersionManage.txt", "v1.0.2|0.01", "v1.0.2|0,01"),
         res + "VersionManage.txt", 2, "not a number", true},
        {"a size in bytes", replace(res + "VersionManage.txt", "v1.0.2|0.01", "v1.0.2|2500000"),
         res + "VersionManage.txt", 2, "must be in megabytes", true},
        {"versions out of order", replace(res + "VersionManage.txt", "1|v1.0.1|0.01\n1|v1.0.2|0.01", "1|v1.0.2|0.01\n1|v1.0.1|0.01"),
         res + "VersionManage.txt", 2, "comes after the newer v1.0.2", true},
        {"a version twice", replace(res + "VersionManage.txt", "v1.0.2|0.01", "v1.0.2|0.01\n1|v1.0.2|0.01"),
         res + "VersionManage.txt", 3, "repeats the version number 102", true},
        {"a list name that does not match", [&](const TempDir& t) { fs::rename(t / (res + "UpdateFile/1102.txt"), t / (res + "UpdateFile/102.txt")); },
         res + "VersionManage.txt", 2, "names the list UpdateFile/1102.txt", true},
        {"a path the launcher refuses", replace(res + "UpdateFile/1102.txt", "|ui/banners/event.png", "|../event.png"),
         res + "UpdateFile/1102.txt", 2, "refused by the launcher", true},
        {"a missing file", [&](const TempDir& t) { fs::remove(t / (res + "AssetsBundle/ui/banners/event.png")); },
         res + "UpdateFile/1102.txt", 2, "cannot be read", true},
        {"an empty file", [&](const TempDir& t) { t.write(res + "AssetsBundle/ui/banners/event.png", ""); },
         res + "UpdateFile/1102.txt", 2, "is empty", true},
        {"a notice with a line break", [&](const TempDir& t) { t.write(res + "OpenServiceNotice.txt", "false\n"); },
         res + "OpenServiceNotice.txt", 1, "shows \"false\\n\"", true},
        {"another build mark", [&](const TempDir& t) { t.write(res + "Md5.txt", "hollowmere-client-build-2"); },
         res + "Md5.txt", 1, "told to use the latest client", true},
        {"no line for this app", [&](const TempDir& t) { t.write("Hollowmere/UrlManage.txt", "100|/res/|/res/"); },
         "Hollowmere/UrlManage.txt", 0, "no line for this app's key 200", true},
        {"CRLF in the URL list", [&](const TempDir& t) { t.write("Hollowmere/UrlManage.txt", "200|/res/|/res/\r\n"); },
         "Hollowmere/UrlManage.txt", 1, "every ios address", true},
        {"a pack file missing", [&](const TempDir& t) { fs::remove(t / (res + "AssetsBundle/maps/north.png")); },
         res + "UpdateFile/DownResPack.txt", 1, "pack download never ends", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tree;
        fs::copy(clean.path(), tree.path(), fs::copy_options::recursive);
        c.edit(tree);
        // With a trusted key, an edited list would also fail its signature and give a second
        // finding, and the count of one below would no longer hold.
        CheckReport folder = check(tree.path(), "v0.0.0", "");  // the tree's own faults; signatures below
        // Exactly one: the defect must be found, and it must not set off further findings
        // elsewhere.
        ASSERT_EQ(folder.findings.size(), 1u) << describe(folder);
        const Finding& f = folder.findings.front();
        EXPECT_EQ(f.file, c.file);
        EXPECT_EQ(f.line, c.line);
        EXPECT_NE(f.message.find(c.says), std::string::npos) << f.message;
        EXPECT_EQ(f.severity == Finding::Severity::Error, c.error);
        EXPECT_EQ(folder.phonesStartCleanly(), !c.error);
        // A live server gives the same report.
        DevHttpServer server(tree.path());
        server.start();
        CheckReport http = check(server.baseUrl(), "v0.0.0", "");
        ASSERT_EQ(http.findings.size(), folder.findings.size()) << describe(http);
        // The sizes were compared first, so front() exists and, with one finding on each side,
        // this compares the whole report.
        EXPECT_TRUE(http.findings.front().sameAs(f)) << describe(http);
        server.stop();
        // The shared transfer manager lives on into the next case, while the server its
        // connections belong to has stopped.
        TransferManager::shared().closeConnections();
    }
    CheckReport report = check(clean.path(), "v1.0.1");
    EXPECT_TRUE(report.findings.empty()) << describe(report);
    // From v1.0.1 there is just v1.0.2 to fetch, so there is one download.
    ASSERT_EQ(report.downloads.size(), 1u);
    EXPECT_EQ(report.downloads[0].versions, (std::vector<std::string>{"v1.0.2"}));
    EXPECT_EQ(report.downloads[0].files, 2);  // game.json and the banner
    // 15 bytes of game.json and 13 of the banner, 28 in all. The text "0.01" below is the size
    // given in the version line, not one worked out from these bytes.
    EXPECT_EQ(report.downloads[0].bytes, kRelease2.at("config/game.json").size() + kRelease2.at("ui/banners/event.png").size());
    EXPECT_EQ(report.downloads[0].sizeText, "0.01");
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The script module as built. The release carries it under the name Hollowmere_HotFix.bytes, and
// the packaged one is expected to have the same bytes.
const std::string kModule = HM_MANAGED_DIR "/Hollowmere_HotFix.dll";

// A signed tree: v1.0.1, then v1.0.2 with a changed icon, a new banner and the script module.
struct SignedTree {
    TempDir root;
    // Uses root, so it has to be declared after it.
    std::string res = root.path() + "/Hollowmere/res/";
    // A copy that the constructor changes before publishing; kRelease2 stays as the other tests
    // expect it. Tests compare the phone with this map.
    Files release2 = kRelease2;

    SignedTree() {
        publish(root.path(), kRelease1, "v1.0.1");
        // Differs from the sword-2 of the first release, so the icon is part of the update and a
        // test can tell which of the two a phone holds.
        release2["ui/icons/sword.png"] = "sword-9";
        release2["Hollowmere_HotFix.bytes"] = files::readText(kModule);
        publish(root.path(), release2, "v1.0.2");
        pack(root.path(), {{"maps/north.png", "map-north"}});
    }
    // Writes just this file; its signature and the tree's index stay as they were. That is how the
    // tests bring a file out of step with what was signed.
    void write(const std::string& rel, const std::string& content) const { root.write("Hollowmere/res/" + rel, content); }
    std::string read(const std::string& rel) const { return files::readText(res + rel); }
};

struct Tamper {
    const char* what;
    std::function<void(const SignedTree&)> edit;
    const char* logged;     // the client's reason
    const char* checked;    // what check reports
    const char* untouched;  // a target that keeps what the phone had
};

const std::vector<Tamper>& tampers() {
    // Built on the first call and kept for the rest of the run. sword-X has the 7 bytes of
    // sword-9, so its SHA-256 gives it away; the other module has 24 bytes, and there the size is
    // the reason logged.
    static const std::vector<Tamper> all = {
        {"a resource changed, its size kept", [](const SignedTree& t) { t.write("AssetsBundle/ui/icons/sword.png", "sword-X"); },
         "AssetsBundle/ui/icons/sword.png is refused: its SHA-256", "does not match the line (another SHA-256)", "ui/icons/sword.png"},
        {"the module replaced", [](const SignedTree& t) { t.write("AssetsBundle/Hollowmere_HotFix.bytes", "MZ not the signed module"); },
         "AssetsBundle/Hollowmere_HotFix.bytes is refused: 24 bytes arrived", "does not match the line", "Hollowmere_HotFix.bytes"},
        {"a list line added",
         [](const SignedTree& t) {
             // The added file and its line agree in MD5, SHA-256 and size, so nothing but the
             // list's signature can refuse it.
             t.write("AssetsBundle/ui/evil.png", "evil");
             t.write("UpdateFile/1102.txt", t.read("UpdateFile/1102.txt") + listLine(md5Hex("evil"), "ui/evil.png", sha256Hex("evil"), 4) + "\n");
         },
         "the list 1102.txt is refused: the signature does not match", "is refused: the signature does not match",
         "ui/icons/sword.png"},
        {"another version's signature", [](const SignedTree& t) { t.write("UpdateFile/1102.txt.sig", t.read("UpdateFile/1101.txt.sig")); },
         "the list 1102.txt is refused: the signature does not match", "is refused: the signature does not match",
         "ui/icons/sword.png"},
        {"the signature missing", [](const SignedTree& t) { fs::remove(t.res + "UpdateFile/1102.txt.sig"); },
         "the list 1102.txt is refused: its signature", "is not signed", "config/game.json"},
    };
    return all;
}

TEST(SignedUpdates, ASignedTreeReachesThePhoneAndEveryTamperingIsRefused) {
    // Holds for the whole test and covers check as well as the phones; the destructor puts the
    // build's key back.
    test::TrustedKeyFor sample(kSamplePublicKey);
    {
        // The control in a scope of its own: an unaltered tree is accepted whole, and its phone is
        // gone before the altered ones start.
        SignedTree tree;
        CheckReport report = check(tree.root.path());
        EXPECT_TRUE(report.findings.empty()) << describe(report);
        Phone phone(tree.root.path());
        phone.at("v1.0.1", kRelease1);
        ASSERT_TRUE(phone.startAndUpdate());
        EXPECT_EQ(phone.version(), "v1.0.2");
        phone.expectHolds(tree.release2);
        EXPECT_TRUE(phone.client->log->texts(LogLevel::Error).empty());
    }
    for (auto& t : tampers()) {
        SCOPED_TRACE(t.what);
        SignedTree tree;
        t.edit(tree);
        CheckReport report = check(tree.root.path(), "v1.0.1");
        // check has to stop a publisher on the same trees that the phone refuses below, and name
        // the fault.
        EXPECT_FALSE(report.phonesStartCleanly());
        EXPECT_NE(report.text().find(t.checked), std::string::npos) << describe(report);

        Phone phone(tree.root.path());
        phone.at("v1.0.1", kRelease1);
        const std::string packagedModule = files::readText(phone.data("Hollowmere_HotFix.bytes"));
        // Read before the start, since the same path is compared once the update has been tried.
        const std::string before = files::readText(phone.data(t.untouched));
        // A refused update must not keep the phone from starting: the module that it already has
        // is still loaded.
        ASSERT_TRUE(phone.startAndUpdate());
        // Loading is logged earlier than the module's taking over; waiting for the later line lets
        // the whole start pass before the files are examined.
        ASSERT_TRUE(test::runUntil(*phone.client->world, [&] { return phone.client->log->contains("InitGame: the module takes over"); }, 10));
        EXPECT_TRUE(phone.client->log->contains(t.logged)) << t.logged;
        EXPECT_EQ(phone.version(), "v1.0.1");                          // not recorded
        EXPECT_EQ(files::readText(phone.data(t.untouched)), before);  // left as it was
        EXPECT_FALSE(files::exists(phone.data("ui/evil.png")));
        EXPECT_EQ(files::readText(phone.data("Hollowmere_HotFix.bytes")), packagedModule);  // the signed module runs
        // The packaged module has the bytes of the signed one, so the check above cannot tell
        // whether it was fetched again; it rules out that any other module was stored.
        EXPECT_EQ(packagedModule, tree.release2.at("Hollowmere_HotFix.bytes"));
    }
}

TEST(SignedUpdates, WithoutATrustedKeyTheClientReadsAsBefore) {
    SignedTree tree;
    // Spoils the signature so that reading it in any way would refuse the list; the update can go
    // through just because no signature is checked.
    tree.write("UpdateFile/1102.txt.sig", "not a signature");
    // An empty key turns verification off. It is set after the tree is published, before the phone
    // exists.
    test::TrustedKeyFor none("");
    Phone phone(tree.root.path());
    phone.at("v1.0.1", kRelease1);
    ASSERT_TRUE(phone.startAndUpdate());
    EXPECT_TRUE(phone.client->log->contains("this build has no trusted update key"));
    EXPECT_EQ(phone.version(), "v1.0.2");
    phone.expectHolds(tree.release2);
}

TEST(SignedUpdates, AnUnsignedTreeIsReportedAndKeysAreMadeOnce) {
    test::TrustedKeyFor sample(kSamplePublicKey);
    TempDir tree, keys, folder;
    writeAll(folder, kRelease1);
    // Without a key the lists are written with no signature beside them.
    planPublish({tree.path(), folder.path(), "v1.0.1", true, true, kMark, std::nullopt}).writes.run();
    CheckReport report = check(tree.path());
    EXPECT_NE(report.text().find("UpdateFile/1101.txt:0: error: is not signed"), std::string::npos) << describe(report);
    // The same tree is in order for a client without a trusted key, so the error above is about
    // the signature alone.
    EXPECT_TRUE(check(tree.path(), "v0.0.0", "").phonesStartCleanly());
    // A new key pair signs what only its public key verifies; keygen replaces no key.
    const std::string pub = writeKeyPair(keys / "p.key", keys / "p.pub");
    // The returned key has no line break while the file has one; a reader of the file has to trim
    // it.
    EXPECT_EQ(files::readText(keys / "p.pub"), pub + "\n");
    // Exactly read and write for the owner: a private key must not be readable by other users.
    EXPECT_EQ(fs::status(keys / "p.key").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // q.pub does not exist yet, so the private key alone is enough for the refusal.
    EXPECT_THROW(writeKeyPair(keys / "p.key", keys / "q.pub"), PublishRefused);
    SigningKey key = SigningKey::load(keys / "p.key");
    const std::string sig = key.signList("1101.txt", "text");
    // An empty string means that the signature holds; otherwise the result is the reason.
    EXPECT_EQ(listSignatureProblem(pub, "1101.txt", "text", sig), "");
    // The list's name is signed along with its text, so the same text and signature fail under the
    // name of another version's list.
    EXPECT_NE(listSignatureProblem(pub, "1102.txt", "text", sig), "");
    EXPECT_NE(listSignatureProblem(UpdateTrust::TrustedKey, "1101.txt", "text", sig), "");
}

TEST(SignedUpdates, OnlyAVerifiedPackListNamesWhatPacksMayStore) {
    test::TrustedKeyFor sample(kSamplePublicKey);
    SignedTree tree;
    const std::string text = tree.read("UpdateFile/DownResPack.txt");
    const std::string sig = tree.read("UpdateFile/DownResPack.txt.sig");
    // The accepted pack list is shared state, so one left by an earlier use would upset the check
    // of packListAccepted below.
    UpdateTrust::forgetPackList();
    // The added line is well formed, with the true SHA-256 and size of its content; it fails
    // because the signature covers the text without it.
    EXPECT_NE(UpdateTrust::acceptPackList(text + "x|evil.png|" + sha256Hex("e") + "|1\n", sig), "");
    // The text is right this time, and the signature is a valid one of another list.
    EXPECT_NE(UpdateTrust::acceptPackList(text, tree.read("UpdateFile/1101.txt.sig")), "");
    EXPECT_FALSE(UpdateTrust::packListAccepted());
    ASSERT_EQ(UpdateTrust::acceptPackList(text, sig), "");
    const HashedEntry* north = UpdateTrust::packEntry("maps/north.png");
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(signedFileProblem(*north, "map-north"), "");
    // "map-south" is as long as "map-north", so here the hash has to make the difference.
    EXPECT_NE(signedFileProblem(*north, "map-south"), "");
    // The sword is in a version list but not in the pack list, and so it has no entry here.
    EXPECT_EQ(UpdateTrust::packEntry("ui/icons/sword.png"), nullptr);
    UpdateTrust::forgetPackList();
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A tree whose signed lists are all valid, served as an attacker in the middle (or a frozen or
// replaying server) serves it, against a phone at v1.0.1 that has accepted the tree's index before.
struct IndexAttack {
    const char* what;
    // Runs once the phone's server is up and the phone is at v1.0.1. It alters the folder being
    // served and may publish to it again.
    std::function<void(SignedTree&, Phone&)> attack;
    const char* logged;   // the client's reason, in the log (and on the waiting indicator when the check ends)
    const char* version;  // what the phone records
};

// Like Phone::startAndUpdate, but ends when the given reason is logged, and returns the text on
// the waiting indicator at that moment. It returns an empty string without an indicator, and "not
// logged: ..." after 20 seconds, which then shows up in the failed comparison.
std::string startUntil(Phone& phone, const std::string& logged) {
    phone.client->start();
    bool pressed = false;
    bool seen = test::runUntil(*phone.client->world, [&] {
        if (!pressed)
            if (PromptUI* p = phone.offer()) {
                Vec3 at = p->buttonNode()->worldPosition();
                phone.client->scene().input().pressPointer({at.x, at.y});
                phone.client->scene().input().releasePointer({at.x, at.y});
                pressed = true;
            }
        return phone.client->log->contains(logged);
    }, 20);
    if (!seen) return "not logged: " + logged;
    // Each step can be missing, from the launcher to the text element, and each is tested before
    // it is used.
    Node* n = AppStart::instance ? AppStart::instance->infoObj.get() : nullptr;
    auto* w = n ? n->getComponent<WaitUI>() : nullptr;
    return w && w->textElement() ? w->textElement()->text() : "";
}

struct ClockAt {
    std::function<std::int64_t()> saved = UpdateTrust::Clock;
    explicit ClockAt(std::int64_t offset) {
        // The lambda keeps its own copy of the earlier clock. Calling UpdateTrust::Clock from
        // inside it would call the lambda itself again without end.
        UpdateTrust::Clock = [s = saved, offset] { return s() + offset; };
    }
    ~ClockAt() { UpdateTrust::Clock = saved; }
};

TEST(SignedIndex, EachAttackTheListSignaturesLetThroughIsRefused) {
    test::TrustedKeyFor sample(kSamplePublicKey);
    const std::vector<IndexAttack> attacks = {
        {"v1.0.2 dropped from the version list: the phone would take v1.0.3 alone",
         [](SignedTree& t, Phone&) {
             // v1.0.3 is published properly, so the index covers a version list with all three
             // lines. The edit that follows changes the list but not the index.
             publish(t.root.path(), kRelease3, "v1.0.3");
             std::string versions = t.read("VersionManage.txt");
             // Removes from the start of the v1.0.2 line to the start of the v1.0.3 line, its line
             // break included, so what remains is still a well-formed list.
             versions.erase(versions.find("1|v1.0.2"), versions.find("1|v1.0.3") - versions.find("1|v1.0.2"));
             t.write("VersionManage.txt", versions);
         },
         "is not the Hollowmere/res/VersionManage.txt that the signed index of the update tree gives", "v1.0.1"},
        {"an older, validly signed list replayed with its old signature after a re-sign",
         [](SignedTree& t, Phone&) {
             // Taken before the new publish, which writes 1102.txt and its signature again.
             const std::string oldList = t.read("UpdateFile/1102.txt"), oldSig = t.read("UpdateFile/1102.txt.sig");
             const std::string oldIcon = t.read("AssetsBundle/ui/icons/sword.png");
             // Starts from the tree's own second release, so the icon is the one file that differs
             // in v1.0.3.
             Files withdrawn = t.release2;
             withdrawn["ui/icons/sword.png"] = "sword-fixed";  // v1.0.3 replaces the icon, and 1102.txt is signed again
             publish(t.root.path(), withdrawn, "v1.0.3");
             // List, signature and icon are put back together and agree with each other; nothing
             // but the index shows that the list has been replaced.
             t.write("UpdateFile/1102.txt", oldList);
             t.write("UpdateFile/1102.txt.sig", oldSig);
             t.write("AssetsBundle/ui/icons/sword.png", oldIcon);
         },
         "the list 1102.txt is refused: it is not the Hollowmere/res/UpdateFile/1102.txt that the signed index",
         "v1.0.1"},  // v1.0.2 fails with its reason on the panel; v1.0.3's icon is the withdrawn one served
        {"a frozen tree shown past its index's expiry",
         [](SignedTree&, Phone&) {},  // the clock is moved past the expiry below
         "the signed index of the update tree expired at", "v1.0.1"},
        {"an older state of the tree, validly signed, after the phone accepted a newer one",
         [](SignedTree& t, Phone& phone) {
             // Copied before v1.0.3 is published, so its index is validly signed but has a lower
             // serial.
             TempDir older;
             fs::copy(t.root.path(), older.path(), fs::copy_options::recursive);
             publish(t.root.path(), kRelease3, "v1.0.3");
             // The phone reads the newer index once (a start with no network after it changes nothing).
             UpdateTrust::forgetIndex();
             Fetched index = TreeSource(t.root.path()).fetch("Hollowmere/TreeIndex.txt");
             // Makes the newer index the last one accepted. Without this the older tree would have
             // nothing to be compared with and would look current.
             ASSERT_EQ(UpdateTrust::acceptIndex(index.content).outcome, UpdateTrust::IndexOutcome::Accepted);
             (void)phone;
             // Removed first because fs::copy without an overwrite option fails on files that
             // exist, and so that nothing of v1.0.3 remains.
             fs::remove_all(t.root.path() + "/Hollowmere");
             fs::copy(older.path(), t.root.path(), fs::copy_options::recursive);
         },
         "the update server shows an older state of the update tree (index serial", "v1.0.1"},
        {"the index missing", [](SignedTree& t, Phone&) { fs::remove(t.root.path() + "/Hollowmere/TreeIndex.txt"); },
         "the signed index of the update tree cannot be had", "v1.0.1"},
        {"a list's signature of 8 MB",
         [](SignedTree& t, Phone&) { t.write("UpdateFile/1102.txt.sig", std::string(8u << 20, '0')); },
         "is larger than the limit of 65536 bytes", "v1.0.1"},
    };
    for (auto& a : attacks) {
        SCOPED_TRACE(a.what);
        SignedTree tree;
        Phone phone(tree.root.path());
        phone.at("v1.0.1", kRelease1);
        a.attack(tree, phone);
        const bool expiry = std::string(a.what).find("expiry") != std::string::npos;
        // Made after the tree was signed by the unmoved clock, so in the expiry case the index is
        // 60 seconds past its lifetime. For the other cases the offset of 0 changes nothing.
        ClockAt later(expiry ? kDefaultIndexLifetime + 60 : 0);
        const std::string shown = startUntil(phone, a.logged);
        EXPECT_TRUE(phone.client->log->contains(a.logged)) << a.logged;
        // In these two cases the reason concerns one list and not the index, and just the log is
        // checked for it.
        if (std::string(a.what).find("signature of 8 MB") == std::string::npos &&
            std::string(a.what).find("replayed") == std::string::npos) {
            EXPECT_NE(shown.find(a.logged), std::string::npos) << shown;  // on the waiting indicator
        }
        // Nothing the attack served is installed or recorded.
        test::runUntil(*phone.client->world, [&] { return phone.client->log->contains("launcher: LoadHotFixAssembly"); },
                       expiry || std::string(a.what).find("replayed") != std::string::npos ? 20 : 2);
        // Checked after the extra run above, whose result is dropped: up to 20 seconds in the
        // expiry and replay cases, 2 in the others, so that a wrong installation has time to show.
        EXPECT_EQ(phone.version(), a.version);
        // sword-9 is the icon of v1.0.2, which must not arrive in any of the cases.
        EXPECT_NE(files::readText(phone.data("ui/icons/sword.png")), "sword-9");  // the withdrawn icon
        // An expired index stops updates but not the game: the version on the phone has to load.
        if (expiry) {
            EXPECT_TRUE(phone.client->log->contains("launcher: LoadHotFixAssembly"));  // the installed version starts
        }
    }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

bool reports(const CheckReport& r, const std::string& text) { return r.text().find(text) != std::string::npos; }

TEST(SignedIndex, RefreshRenewsOnlyAnIndexInStepAndCheckReportsEachFault) {
    test::TrustedKeyFor sample(kSamplePublicKey);
    SignedTree tree;
    const std::string indexFile = tree.root.path() + "/Hollowmere/TreeIndex.txt";
    // Reads the file on each call, so it gives the index as it is at that moment; before, below,
    // is a copy that later writes do not change.
    auto present = [&] { return parseTreeIndex(files::readText(indexFile)).index; };
    const TreeIndex before = present();
    // Renewed: a higher serial, a new expiry, the same lists.
    RefreshOptions o{tree.root.path(), kKey, 3 * 24 * 3600};
    // The new lifetime is 3 days, 259200 seconds, short enough to bring out the "within a week"
    // finding checked below.
    planRefresh(o).writes.run();
    EXPECT_GT(present().serial, before.serial);
    // A refresh changes the serial and the expiry; what the index says about the lists stays the
    // same.
    EXPECT_EQ(present().files, before.files);
    CheckReport soon = check(tree.root.path());
    EXPECT_TRUE(soon.phonesStartCleanly()) << describe(soon);
    EXPECT_TRUE(reports(soon, "within a week")) << describe(soon);
    // A list changed by hand is not signed over, and check names it.
    tree.write("VersionManage.txt", "1|v1.0.1|0.01");
    // The existing index no longer matches the version list, and renewing it would sign the
    // hand-made change. The list stays changed for the rest of the test.
    EXPECT_THROW(planRefresh(o), PublishRefused);
    EXPECT_TRUE(reports(check(tree.root.path()), "VersionManage.txt:0: error: is not the text the signed index"));
    // Expired, badly signed, missing.
    const std::string text = files::readText(indexFile);
    std::string spoilt = text;
    // The text ends with a line break, so the digit is the last character but one. A 0 becomes 1
    // and anything else 0, so the result differs whatever the digit was.
    spoilt[spoilt.size() - 2] = spoilt[spoilt.size() - 2] == '0' ? '1' : '0';  // the signature's last digit
    files::writeAtomic(indexFile, spoilt);
    EXPECT_TRUE(reports(check(tree.root.path()), "TreeIndex.txt:0: error: is refused"));
    fs::remove(indexFile);
    EXPECT_TRUE(reports(check(tree.root.path()), "TreeIndex.txt:0: error: is missing"));
    // Without a trusted key the index is not examined, so other findings may remain but none that
    // names it.
    EXPECT_TRUE(check(tree.root.path(), "v0.0.0", "").findings.empty() ||
                !reports(check(tree.root.path(), "v0.0.0", ""), "TreeIndex.txt"));
    // With no index refresh writes one over the lists as they lie; phones start on it.
    planRefresh(o).writes.run();
    // The same options were refused above while an index contradicted the version list. With the
    // index gone there is nothing to be out of step with, and the new one covers the changed list.
    EXPECT_FALSE(reports(check(tree.root.path()), "error"));
    std::vector<Finding> expired;
    TreeSource source(tree.root.path());
    // The time is an argument here, one second after the expiry, so the shared clock need not be
    // moved.
    checkTreeIndex(source, UpdateTrust::TrustedKey, present().expires + 1, expired);
    // Stops the test if nothing was found, since the next line reads the first finding.
    ASSERT_FALSE(expired.empty());
    EXPECT_NE(expired[0].message.find("expired at"), std::string::npos);
}

}  // namespace
}  // namespace hm
