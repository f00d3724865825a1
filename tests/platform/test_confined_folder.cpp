#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ConfinedFolder, WholeFilesOrNothing) {
    TempDir d;
    files::ConfinedFolder data(d / "data");
    files::createDirectories(d / "data");
    data.write("ui/icons/a.png", "png");
    EXPECT_EQ(files::readText(d / "data/ui/icons/a.png"), "png");
    {
        auto pending = data.create("ui/icons/b.png");
        pending->write("half", 4);
        EXPECT_EQ(names(d / "data/ui/icons").size(), 2u);  // a.png and the temporary file
    }  // never committed
    EXPECT_EQ(names(d / "data/ui/icons"), (std::vector<std::string>{"a.png"}));
    // Names of up to the system's longest fit: the temporary name does not grow with them.
    const std::string longest(255, 'n');
    data.write("ui/" + longest, "long");
    EXPECT_EQ(files::readText(d / ("data/ui/" + longest)), "long");
    files::writeAtomic(d / ("data/" + longest), std::string("also"));
    EXPECT_EQ(files::readText(d / ("data/" + longest)), "also");
    for (auto* bad : {"../x", "a/../../x", "/etc/x", "a//b", "./a", ""})
        EXPECT_THROW(data.create(bad), files::FileError) << bad;
}

TEST(ConfinedFolder, LinksInsideAreNeverFollowed) {
    TempDir d;
    d.write("outside/ui/icons/a.png", "outside");
    d.write("outside/secret.txt", "outside");
    files::createDirectories(d / "data");
    fs::create_directory_symlink(d / "outside/ui", d / "data/ui");
    fs::create_symlink(d / "outside/secret.txt", d / "data/secret.txt");
    files::ConfinedFolder data(d / "data");
    try {
        data.write("ui/icons/a.png", "evil");
        ADD_FAILURE() << "written through a link";
    } catch (const files::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("is a link"), std::string::npos) << e.what();
    }
    data.write("secret.txt", "new");  // the link itself is replaced
    EXPECT_EQ(files::readText(d / "outside/ui/icons/a.png"), "outside");
    EXPECT_EQ(files::readText(d / "outside/secret.txt"), "outside");
    EXPECT_FALSE(fs::is_symlink(d / "data/secret.txt"));

    // Emptying removes the links, not what they point at.
    data.clear();
    EXPECT_TRUE(names(d / "data").empty());
    EXPECT_EQ(files::readText(d / "outside/ui/icons/a.png"), "outside");
    // A root that is a link loses the link and becomes a folder; the target keeps its files.
    fs::remove(d / "data");
    fs::create_directory_symlink(d / "outside", d / "data");
    data.clear();
    EXPECT_FALSE(fs::is_symlink(d / "data"));
    EXPECT_TRUE(fs::is_directory(d / "data"));
    EXPECT_EQ(files::readText(d / "outside/secret.txt"), "outside");
}

// What stands at a path is seen without following links: a link in place of the file or of a
// folder on the way, pointing inside the root or outside it, is a link; nothing is read
// through one, and nothing is created by looking.
TEST(ConfinedFolder, LookingFollowsNoLink) {
    TempDir d;
    d.write("outside/packs/a.bin", "outside");
    d.write("data/inside/a.bin", "inside");
    d.write("data/packs/plain.bin", "plain");
    files::createDirectories(d / "data/packs/empty");
    fs::create_symlink(d / "outside/packs/a.bin", d / "data/packs/out-file.bin");
    fs::create_symlink(d / "data/inside/a.bin", d / "data/packs/in-file.bin");
    fs::create_directory_symlink(d / "outside/packs", d / "data/out-folder");
    fs::create_directory_symlink(d / "data/inside", d / "data/packs/in-folder");
    fs::create_symlink(d / "nowhere", d / "data/packs/dangling.bin");
    files::ConfinedFolder data(d / "data");
    using K = files::Standing::Kind;
    struct Case {
        const char* path;
        K kind;
        const char* link;
    } cases[] = {
        {"packs/plain.bin", K::File, ""},
        {"packs/missing.bin", K::Missing, ""},
        {"missing/folder/x.bin", K::Missing, ""},
        {"packs/empty", K::Other, ""},
        {"packs/plain.bin/x", K::Other, ""},
        {"packs/out-file.bin", K::Link, "packs/out-file.bin"},
        {"packs/in-file.bin", K::Link, "packs/in-file.bin"},
        {"packs/dangling.bin", K::Link, "packs/dangling.bin"},
        {"out-folder/a.bin", K::Link, "out-folder"},
        {"packs/in-folder/a.bin", K::Link, "packs/in-folder"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        files::Standing s = data.look(c.path);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.link, c.link);
        EXPECT_EQ(data.sha256Of(c.path).empty(), c.kind != K::File);
    }
    EXPECT_EQ(data.look("packs/plain.bin").size, 5u);
    EXPECT_FALSE(files::exists(d / "data/missing"));  // looking creates nothing
    EXPECT_THROW(data.look("../outside/packs/a.bin"), files::FileError);
    // A resumable file is never made below a link, nor written through one in place of the file.
    EXPECT_THROW(data.resume("out-folder/a.bin"), files::FileError);
    EXPECT_THROW(data.resume("packs/in-folder/a.bin"), files::FileError);
    for (auto* path : {"packs/out-file.bin", "packs/in-file.bin"}) {
        auto f = data.resume(path);
        f->write("new", 3);
        f->commit();
        EXPECT_FALSE(fs::is_symlink(d / (std::string("data/") + path))) << path;
        EXPECT_EQ(files::readText(d / (std::string("data/") + path)), "new");
    }
    EXPECT_EQ(files::readText(d / "outside/packs/a.bin"), "outside");
    EXPECT_EQ(files::readText(d / "data/inside/a.bin"), "inside");
}

TEST(ConfinedFolder, LeftOverTemporaryFilesAreRemoved) {
    TempDir d;
    d.write("data/ui/.hm-tmp-1a-0", "x");
    d.write("data/ui/icons/sword.png.tmp.4242.7", "x");  // what earlier clients left
    d.write("data/ui/icons/sword.png", "keep");
    d.write("data/notes.tmp.txt", "keep");
    d.write("data/.hm-tmp-2-1", "x");
    d.write("outside/.hm-tmp-3-3", "not ours to judge");
    fs::create_directory_symlink(d / "outside", d / "data/linked");
    EXPECT_EQ(files::ConfinedFolder(d / "data").removeTemporaries(/*below=*/false), 1u);
    EXPECT_EQ(files::ConfinedFolder(d / "data").removeTemporaries(), 2u);
    EXPECT_EQ(names(d / "data/ui/icons"), (std::vector<std::string>{"sword.png"}));
    EXPECT_TRUE(files::exists(d / "data/notes.tmp.txt"));
    EXPECT_TRUE(files::exists(d / "outside/.hm-tmp-3-3"));
    for (auto* name : {".hm-tmp-1-2", "a.png.tmp.12.0"}) EXPECT_TRUE(files::isTemporaryName(name)) << name;
    for (auto* name : {"a.png", "x.tmp", ".tmp.1.2", "a.tmp.x.1", "hm-tmp-1"}) EXPECT_FALSE(files::isTemporaryName(name)) << name;
}

}  // namespace
}  // namespace hm
