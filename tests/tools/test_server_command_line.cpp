// hollowmere-server as a publisher runs it: arguments it refuses (one line on standard error naming
// each, exit status 2), a mistyped subcommand, an empty release folder, a tree given by a relative
// path, a port another server has, and the faults serve is given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "support/executable.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::Executable;
using test::TempDir;

// The launch settings that the runs in this file start from. Standard error is kept apart from
// standard output because the tests check that a refusal leaves output empty and puts its text in
// errors.
const test::Spawn kServer = test::Spawn().running(HM_SERVER_EXE).withErrorsApart();
// The limit given to the waits on a run (finish and readUntil). It bounds a hang and says nothing
// about how long a run should take.
constexpr std::chrono::seconds kBound{30};

// A copy of the sample tree to work on.
struct Tree {
    TempDir dir;
    // The recursive option is needed because the sample tree has subfolders: without it fs::copy
    // takes just the files at the top. Working on a copy keeps publish and the served faults away
    // from the sample itself.
    Tree() { fs::copy(HM_EXAMPLE_SERVER_DIR, dir.path(), fs::copy_options::recursive); }
    std::string path() const { return dir.path(); }
};

TEST(ServerCommandLine, ABadArgumentIsRefusedInOneLineNamingIt) {
    Tree tree;
    TempDir release;
    release.write("config/game.json", "{}");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;
    };
    // Each row pairs arguments with fragments that must all occur in the error text. A long
    // fragment holds the wording still; a short one such as "serve: --port: " pins just the
    // subcommand and the option blamed. Numeric rows sit outside the range: 65536 is one above the
    // last port, -1 one below the first, 1000 above the last status 599, and the long run of nines
    // does not fit in 64 bits.
    const std::vector<Case> cases = {
        {{}, {"hollowmere-server: a subcommand is required: publish, pack, check, keygen, serve"}},
        {{"publsh", tree.path()}, {"unknown subcommand \"publsh\"; did you mean publish?"}},
        {{"serv"}, {"did you mean serve?"}},
        {{"frobnicate"}, {"unknown subcommand \"frobnicate\"; the subcommands: publish, pack, check, keygen, serve"}},
        {{"publish", tree.path(), "--fro", release.path()}, {"hollowmere-server publish: unknown option \"--fro\"; did you mean --from?"}},
        {{"publish", tree.path(), "--from", release.path(), "--version", "v9.0.0"}, {"hollowmere-server publish: give the publisher's key with --key"}},
        {{"publish", tree.path(), "--from", release.path(), "--version", "v9.0.0", "--unsigned", "--key", HM_SOURCE_DIR "/examples/keys/sample-publisher.key"},
         {"--key and --unsigned exclude each other"}},
        {{"publish", tree.path(), "--from", release / "nowhere", "--version", "v9.0.0", "--unsigned"}, {"--from: "}},
        {{"check", "ftp://127.0.0.1/"}, {"hollowmere-server check: tree: expected an http:// or https:// URL"}},
        {{"check", "no/such/folder"}, {"check: tree: ", "there is no folder \"no/such/folder\""}},
        {{"check", tree.path(), "--ca-file", tree.path() + "/no-such.pem"}, {"check: --ca-file: "}},
        {{"serve", tree.path(), "--port", "-1"}, {"serve: --port: expected a whole number from 0 to 65535, got \"-1\""}},
        {{"serve", tree.path(), "--port", "65536"}, {"serve: --port: "}},
        {{"serve", tree.path(), "--fail", "Hollowmere/UrlManage.txt=500"}, {"serve: --fail: PATH must be a request path starting with /"}},
        {{"serve", tree.path(), "--fail", "/x=abc"}, {"serve: --fail: STATUS: expected a whole number from 100 to 599, got \"abc\""}},
        {{"serve", tree.path(), "--fail", "/x"}, {"serve: --fail: expected PATH=STATUS"}},
        {{"serve", tree.path(), "--fail", "/x=1000"}, {"--fail: STATUS: "}},
        {{"serve", tree.path(), "--slow", "/x=5"}, {"serve: --slow: expected PATH=BYTES:MS"}},
        {{"serve", tree.path(), "--stall", "/x=5:-1"}, {"serve: --stall: MS: "}},
        {{"serve", tree.path(), "--drop", "/x=99999999999999999999999"}, {"serve: --drop: BYTES: "}},
        {{"serve", tree.path(), "--short", "/x=1:2"}, {"serve: --short: BYTES: "}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Executable run(c.args, kServer);
        // Status 2 means that the command line itself was refused. The tests below expect 1 when
        // the arguments are well formed but the work is refused, as with an empty release folder
        // or a busy port.
        EXPECT_EQ(run.finish(kBound), 2) << run.output << run.errors;
        EXPECT_EQ(run.output, "");
        // This must come before the next check: on an empty string find gives npos and size() - 1
        // wraps round to the same value, so the one-line test would pass with no message at all.
        ASSERT_FALSE(run.errors.empty());
        // The first line break has to be the last character: "bad\n" has it at 3, which is 4 - 1.
        // A second line, or a missing final break, makes the two sides differ.
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;  // one line
        for (auto& n : c.named) EXPECT_NE(run.errors.find(n), std::string::npos) << n << "\n" << run.errors;
    }
}

TEST(ServerCommandLine, HelpListsTheDefaultsAndTheExitStatusesAndVersionSaysWhichBuild) {
    Executable version({"--version"}, kServer);
    EXPECT_EQ(version.finish(kBound), 0);
    // MatchesRegex matches the whole string, so extra text before the name or after the line break
    // fails as well.
    EXPECT_THAT(version.output, testing::MatchesRegex("hollowmere-server [0-9]+\\.[0-9]+\\.[0-9]+\n"));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;
    };
    // The fragments for exit statuses begin with "; " or "Exit status: " so that a number is
    // matched together with its meaning. "--port INT=8088" covers the option, its type and its
    // default at once.
    const std::vector<Case> cases = {
        {{"--help"}, {"--version", "Exit status: 0 ", "; 2 the command line was refused", "; 3 "}},
        {{"serve", "--help"}, {"--port INT=8088", "Exit status: 0 ", "; 1 the port cannot be listened on"}},
        {{"publish", "--help"}, {"--platform TEXT:{android,ios,both}=both", "; 1 refused", "; 3 a write failed"}},
        {{"check", "--help"}, {"--local-version TEXT=v0.0.0", "--ca-file", "; 1 something phones would trip over"}},
        {{"keygen", "--help"}, {"Exit status: 0 written"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        Executable help(c.args, kServer);
        EXPECT_EQ(help.finish(kBound), 0);
        EXPECT_EQ(help.errors, "");
        for (auto& s : c.shown) EXPECT_NE(help.output.find(s), std::string::npos) << s << "\n" << help.output;
    }
}

// A release folder without a file would publish a version that lists nothing: refused, and the
// tree is left as it was.
TEST(ServerCommandLine, PublishRefusesAnEmptyReleaseFolder) {
    Tree tree;
    TempDir empty;
    // Nested folders without a regular file: the release is not an empty folder, yet it has
    // nothing to publish.
    fs::create_directories(empty / "only/folders");
    const std::string versions = tree.path() + "/Hollowmere/res/VersionManage.txt";
    const std::string before = files::readText(versions);
    // With --unsigned the command line is complete; without it or --key the run would end with
    // status 2 before the folder is looked at.
    Executable run({"publish", tree.path(), "--from", empty.path(), "--version", "v9.0.0", "--unsigned"}, kServer);
    EXPECT_EQ(run.finish(kBound), 1) << run.output << run.errors;
    EXPECT_NE(run.errors.find("refused: the folder " + empty.path() + " holds no files"), std::string::npos) << run.errors;
    EXPECT_EQ(files::readText(versions), before);
}

// A tree given relative to the working directory is read from there, as any other path is.
TEST(ServerCommandLine, CheckReadsATreeGivenByARelativePath) {
    Tree tree;
    const fs::path root(tree.path());
    // The argument is just the last part of the tree's path and the working directory is its
    // parent, so the folder is found only if the name is resolved from there.
    Executable run({"check", root.filename().string(), "--local-version", "v1.0.0"},
                   kServer.in(root.parent_path().string()));
    EXPECT_EQ(run.finish(kBound), 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("no scheme"), std::string::npos) << run.output;
    // For a tree folder T this is "./T/../T", the same folder by a longer way.
    Executable nested({"check", "./" + root.filename().string() + "/../" + root.filename().string(), "--local-version", "v1.0.0"},
                      kServer.in(root.parent_path().string()));
    EXPECT_EQ(nested.finish(kBound), 0) << nested.output << nested.errors;
}

// A port another server listens on is refused (the two would otherwise take turns answering);
// the first one goes on serving, with the faults it was given.
TEST(ServerCommandLine, ServeRefusesABusyPortAndAppliesItsFaults) {
    Tree tree;
    // Port 0 lets the system choose a free port, so the real number has to be read from the output
    // below.
    Executable first({"serve", tree.path(), "--port", "0", "--fail", "/Hollowmere/UrlManage.txt=503"}, kServer);
    ASSERT_TRUE(first.readUntil("serving ", kBound)) << first.output << first.errors;
    const std::string at = "http://127.0.0.1:";
    const std::size_t from = first.output.find(at);
    ASSERT_NE(from, std::string::npos) << first.output;
    const std::string port = first.output.substr(from + at.size(), first.output.find('/', from + at.size()) - from - at.size());
    ASSERT_FALSE(port.empty()) << first.output;
    Executable second({"serve", tree.path(), "--port", port}, kServer);
    EXPECT_EQ(second.finish(kBound), 1) << second.output << second.errors;
    EXPECT_EQ(second.output, "");
    EXPECT_NE(second.errors.find("hollowmere-server serve: --port " + port + ": cannot listen on 127.0.0.1:" + port),
              std::string::npos)
        << second.errors;
    // Asked after the second server was refused, so the answers also show that the first one was
    // not disturbed: 503 on the path given to --fail, 200 on another.
    httplib::Client client("127.0.0.1", std::stoi(port));
    auto failed = client.Get("/Hollowmere/UrlManage.txt");
    // The result is false when no response arrived, so it is tested before its status is read.
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    auto served = client.Get("/Hollowmere/res/VersionManage.txt");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // An interrupt is the ordinary way to end serve, hence the expected exit status 0.
    first.signal(SIGINT);
    EXPECT_EQ(first.finish(kBound), 0) << first.errors;
}

}  // namespace
}  // namespace hm
