/*
 * Writes zip files as resource bundles and checks that templates, pictures, texts, sounds and
 * manifests come out of them, and that bad input is refused with an error that names it. The
 * fixture's make puts a zip in a temporary folder, and ResourceBundle::loadFromFile opens it and
 * registers it by name for the whole process, so the fixture unloads everything after each test.
 * Manifests are also parsed straight from text, without a bundle.
 */
#include <gtest/gtest.h>

#include "platform/resources/bundle_manifest.h"
#include "platform/resources/resource_bundle.h"
#include "platform/resources/template_fields.h"
#include "platform/resources/ui_template.h"
#include "platform/system/files.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace hm {
namespace {

using test::TempDir;

// A chain: heroes needs common, and common needs shared. Heroes names only common itself, so
// shared turns up among its dependencies only if the chain is followed.
const char* kManifest = R"({"bundles": {"heroes.bundle": {"dependencies": ["common.bundle"]},
                                      "common.bundle": {"dependencies": ["shared.bundle"]},
                                      "shared.bundle": {}}})";

struct Bundles : ::testing::Test {
    TempDir dir;
    // A bundle left loaded would make a later test's load of the same name fail. This body runs
    // before the member dir is destroyed, so the bundles go while their files still stand.
    ~Bundles() override { ResourceBundle::unloadAll(); }
    std::string make(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string path = dir / name;
        test::writeZip(path, entries);
        return path;
    }
};

TEST_F(Bundles, AssetsByNameAndTheManifest) {
    std::string path = make("heroes.bundle", {{"cards/HeroCard.json", R"({"kind":"template","root":{"name":"HeroCard"}})"},
                                              {"pictures/Hero_1.png", test::pngOf(64, 32)},
                                              {"data/heroes.txt", "Aldric|3"},
                                              {"manifest.json", kManifest}});
    std::string error;
    auto b = ResourceBundle::loadFromFile(path, error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->name(), "heroes.bundle");
    EXPECT_EQ(b->allAssetNames().size(), 4u);
    // The name matches without folder or extension: herocard finds cards/HeroCard.json.
    EXPECT_EQ(b->loadTemplate("herocard")->roots[0].name, "HeroCard");  // any letter case
    auto sprite = b->loadSprite("Hero_1");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width, 64);
    EXPECT_EQ(sprite->height, 32);
    EXPECT_EQ(b->loadTextAsset("data/heroes.txt")->text(), "Aldric|3");  // or by entry path
    EXPECT_FALSE(b->loadSprite("heroes"));                               // a text is no picture
    auto m = b->manifest();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->allBundles(), (std::vector<std::string>{"common.bundle", "heroes.bundle", "shared.bundle"}));
    EXPECT_EQ(m->allDependencies("heroes.bundle"), (std::vector<std::string>{"common.bundle", "shared.bundle"}));
    // Loaded once by name; after an unload it can be loaded again.
    EXPECT_FALSE(ResourceBundle::loadFromFile(path, error));
    EXPECT_EQ(error, "the resource bundle heroes.bundle is loaded already");
    b->unload();
    EXPECT_TRUE(ResourceBundle::loadFromFile(path, error)) << error;
}

TEST_F(Bundles, MissingOrDamagedBundlesAreRefusedByName) {
    std::string good = make("ok.bundle", {{"a.txt", "x"}});
    // A zip keeps its directory of entries at the end, so the first half of a good one has lost
    // it, though it still begins like a zip.
    std::string bytes = files::readText(good);
    struct Case {
        const char* file;
        std::string content;
        const char* says;
    } cases[] = {
        {"nothing.bundle", "", "the resource bundle nothing.bundle is missing"},
        {"text.bundle", "not a zip at all", "the resource bundle text.bundle is not a readable zip file"},
        {"cut.bundle", bytes.substr(0, bytes.size() / 2), "the resource bundle cut.bundle is not a readable zip file"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Empty content writes no file, so the load meets a path with nothing at it.
        if (!c.content.empty()) dir.write(c.file, c.content);
        std::string error;
        EXPECT_FALSE(ResourceBundle::loadFromFile(dir / c.file, error));
        // Searching backwards from position 0 tests only the start of the message, which leaves it
        // free to add details after that.
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
}

TEST_F(Bundles, SoundClipsHaveTheirDecodedLength) {
    std::string ogg = files::readText(HM_SOURCE_DIR "/tests/platform/data/tap.ogg");
    // The second clip is the first 60 bytes of the good one. The bundle must load all the same:
    // the damage is reported only when that clip is asked for.
    std::string path = make("sounds.bundle", {{"sounds/tap.ogg", ogg}, {"sounds/broken.ogg", ogg.substr(0, 60)}});
    std::string error;
    auto b = ResourceBundle::loadFromFile(path, error);
    ASSERT_TRUE(b) << error;
    auto clip = b->loadSoundClip("tap", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_NEAR(clip->length, 0.5f, 0.001f);
    EXPECT_FALSE(b->loadSoundClip("broken", error));
    EXPECT_EQ(error.rfind("the sound clip sounds/broken.ogg of sounds.bundle: ", 0), 0u) << error;
}

TEST(BundleManifestTest, RefusesWhatIsNotAManifest) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"[1,2]", "has no \"bundles\" object"},
        {"{\"bundles\": {\"a\": {\"dependencies\": [\"b\"]}}}", "names the unknown bundle \"b\" as a dependency of \"a\""},
        {"{\"bundles\": {\"a\": {\"dependencies\": [\"a\", \"a\"]}}}", "lists the dependency \"a\" of \"a\" twice"},
        {"{\"bundles\": {\"a\": {\"dependencies\": [3]}}}", "gives \"a\" a dependency that is not a name"},
        {"{\"bundles\": {\"\": {}}}", "has a bundle name that is empty"},
        {"{\"bundles\": ", "is not JSON"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseBundleManifest(c.text, "set.manifest");
            // Reached only if nothing was thrown. An exception of another type gets past the catch
            // below and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const ResourceError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("the resource-bundle manifest set.manifest ") + c.says),
                      std::string::npos)
                << e.what();
        }
    }
    // A cycle of dependencies ends where it comes back.
    auto m = parseBundleManifest(R"({"bundles": {"a": {"dependencies": ["b"]}, "b": {"dependencies": ["a"]}}})", "x");
    // The walk goes from a to b and back to a, where it stops; a is not listed as its own
    // dependency.
    EXPECT_EQ(m.allDependencies("a"), (std::vector<std::string>{"b"}));
}

}  // namespace
}  // namespace hm
