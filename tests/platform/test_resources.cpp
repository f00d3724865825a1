/*
 * Checks how files under a resource folder become node trees, materials and text. The fixture
 * tests write files into a temporary folder, load them by name without the file ending, and look
 * at the result or at the message of the ResourceError. Their component types come from a registry
 * of their own, which adds one type whose creation hook records what was already set. Failures
 * differ by kind: a bad template throws, while an unusable material loads as null and a missing
 * text as nullopt.
 */
#include <gtest/gtest.h>

#include "platform/resources/resources.h"
#include "platform/system/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace hm {
namespace {

using test::TempDir;
using test::World;

// A component with a scalar field and a node reference, which its creation hook reads.
struct Highlight : Component {
    // Differs from the 1.25 in the panel template, so the hook seeing 1.25 proves that the field
    // was set first.
    float factor = 0.5f;
    Ref<Node> target;
    // Neither the default nor the template's value, so it would show that the hook never ran.
    float factorSeenAtCreation = -1;
    bool targetSeenAtCreation = false;
    void onCreate() override {
        factorSeenAtCreation = factor;
        targetSeenAtCreation = static_cast<bool>(target);
    }
};

// The order of members matters: res takes its path from dir, so dir comes first. Destruction runs
// backwards, so the world and its nodes go before the resources, the registry and the folder.
struct ResourcesTest : ::testing::Test {
    TempDir dir;
    ComponentRegistry registry;
    Resources res{dir.path()};
    World w;

    ResourcesTest() {
        registerPlatformComponentTypes(registry);
        // Fills a Highlight from its template entry. The current value is passed along as the
        // fallback, so a template without "factor" keeps 0.5.
        registry.add<Highlight>("Highlight", [](Highlight& h, TemplateFields& f) {
            h.factor = f.number("factor", h.factor);
            h.target = f.node("target");
        });
        res.setRegistry(registry);
    }
};

// The Highlight on the root names Glow, a node that comes later in the text and is inactive. Its
// reference can be set only once the child nodes exist, and being inactive must not hide the
// target.
const char* kPanel = R"({
  "kind": "template",
  "root": {
    "name": "Panel", "position": [1, 2, 0], "scale": [2, 2, 1], "size": [300, 200], "pivot": [0, 1],
    "components": [ { "type": "Highlight", "factor": 1.25, "target": "Glow" } ],
    "children": [
      { "name": "Title", "children": [ { "name": "Text", "components": [ { "type": "Text", "text": "hello" } ] } ] },
      { "name": "Glow", "active": false, "components": [ { "type": "Image", "fillAmount": 0.25, "color": [1, 0, 0, 0.5] } ] },
      { "name": "Ok", "components": [ { "type": "Image" }, { "type": "Button", "interactable": false } ] }
    ]
  }
})";

TEST_F(ResourcesTest, TemplateBuildsTheTreeWithFieldsBeforeCreationHooks) {
    dir.write("Prefab/Panel.json", kPanel);
    Node* parent = w.scene.createNode("StartScene");
    Node* p = res.instantiate("Prefab/Panel", parent);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parent(), parent);
    EXPECT_EQ(p->name(), "Panel");
    EXPECT_EQ(p->localPosition(), (Vec3{1, 2, 0}));
    EXPECT_EQ(p->size(), (Vec2{300, 200}));
    EXPECT_EQ(p->pivot(), (Vec2{0, 1}));
    // Paths are relative to the panel: Title is its child, and Text is a child of Title that
    // carries a component also called Text.
    EXPECT_EQ(p->find("Title/Text")->getComponent<Text>()->text(), "hello");
    Node* glow = p->find("Glow");
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_FLOAT_EQ(glow->getComponent<Image>()->fillAmount(), 0.25f);
    EXPECT_EQ(glow->getComponent<Image>()->color(), (Color{1, 0, 0, 0.5f}));
    EXPECT_FALSE(p->find("Ok")->getComponent<Button>()->interactable());

    auto* h = p->getComponent<Highlight>();
    EXPECT_FLOAT_EQ(h->factorSeenAtCreation, 1.25f);
    EXPECT_TRUE(h->targetSeenAtCreation);
    EXPECT_EQ(h->target.get(), glow);

    // Two instances are separate trees.
    Node* q = res.instantiate("Prefab/Panel", parent);
    EXPECT_NE(q, p);
    // A reference kept from the first instance would lead into the tree of p instead.
    EXPECT_EQ(q->getComponent<Highlight>()->target.get(), q->find("Glow"));
}

TEST_F(ResourcesTest, BrokenTemplatesGiveErrorsNamingTheFile) {
    // Each file has a single fault, so the expected fragment can be tied to it. Prefab/Missing is
    // deliberately not written.
    dir.write("Prefab/Bad.json", "{ not json");
    dir.write("Prefab/NoKind.json", R"({"root": {"name": "x"}})");
    dir.write("Prefab/NoName.json", R"({"kind": "template", "root": {"children": []}})");
    dir.write("Prefab/BadScale.json", R"({"kind": "template", "root": {"name": "x", "scale": [1, 2]}})");
    dir.write("Prefab/Typo.json", R"({"kind": "template", "root": {"name": "x", "chidlren": []}})");
    struct Case {
        const char* name;
        const char* fragment;
    } cases[] = {
        {"Prefab/Missing", "Prefab/Missing.json"},
        {"Prefab/Bad", "Bad.json: not valid JSON"},
        {"Prefab/NoKind", "\"kind\" must be \"template\" or \"scene\""},
        {"Prefab/NoName", "needs a \"name\""},
        {"Prefab/BadScale", "at x: \"scale\" must be an array of 3 numbers"},
        {"Prefab/Typo", "unknown key \"chidlren\""},
        {"../outside", "not a valid resource name"},
        {"/etc/passwd", "not a valid resource name"},
    };
    // The last two names are refused for their form, one for climbing out of the folder and the
    // other for being absolute. ADD_FAILURE marks a load that did not throw.
    for (auto& c : cases) {
        try {
            res.loadTemplate(c.name);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const ResourceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST_F(ResourcesTest, DeepNestingIsRefused) {
    std::string deep = R"({"kind": "template", "root": )";
    // 200 nodes nested around a leaf. The second loop closes every list and object again, so the
    // JSON is valid and depth is the only reason to refuse it.
    for (int i = 0; i < 200; ++i) deep += R"({"name": "n", "children": [)";
    deep += R"({"name": "leaf"})";
    for (int i = 0; i < 200; ++i) deep += "]}";
    deep += "}";
    dir.write("Prefab/Deep.json", deep);
    EXPECT_THROW(res.loadTemplate("Prefab/Deep"), ResourceError);
}

TEST_F(ResourcesTest, UnknownTypeOrFieldLeavesNothingBehind) {
    dir.write("Prefab/Unknown.json",
              R"({"kind": "template", "root": {"name": "x", "components": [{"type": "Nope"}]}})");
    dir.write("Prefab/BadField.json",
              R"({"kind": "template", "root": {"name": "y", "components": [{"type": "Text", "txt": "a"}]}})");
    dir.write("Prefab/BadRef.json",
              R"({"kind": "template", "root": {"name": "z", "components": [{"type": "Highlight", "target": "Gone"}]}})");
    Node* parent = w.scene.createNode("parent");
    // These files are valid JSON with a proper node tree; what is wrong lies in their components.
    // The message must name both the fault and the resource.
    for (auto [name, fragment] : {std::pair{"Prefab/Unknown", "unknown component type \"Nope\""},
                                  std::pair{"Prefab/BadField", "field \"txt\" is not a field"},
                                  std::pair{"Prefab/BadRef", "names no node of this template: \"Gone\""}}) {
        try {
            res.instantiate(name, parent);
            ADD_FAILURE() << name;
        } catch (const ResourceError& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    // Destroyed nodes leave at the end of a frame, so one is run before counting. A half-built
    // tree still attached to the parent would show up here.
    w.frame();
    EXPECT_EQ(parent->childCount(), 0u);
}

TEST_F(ResourcesTest, MaterialsByNameMissingOnesLoadAsNone) {
    dir.write("Shader/Gray.json", R"({"kind": "material", "shader": "gray"})");
    dir.write("Shader/NotAMaterial.json", R"({"kind": "template", "root": {"name": "x"}})");
    dir.write("Shader/Broken.json", "[");
    auto gray = res.loadMaterial("Shader/Gray");
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->shader, "gray");
    // Compares the pointers: the second load must give the same object, not an equal copy.
    EXPECT_EQ(res.loadMaterial("Shader/Gray"), gray);  // loaded once
    EXPECT_EQ(res.loadMaterial("Shader/Missing"), nullptr);
    EXPECT_EQ(res.loadMaterial("Shader/NotAMaterial"), nullptr);
    ScopedLogCapture log;
    // Broken JSON gives null like a missing file, but must also leave a log line that names the
    // resource.
    EXPECT_EQ(res.loadMaterial("Shader/Broken"), nullptr);
    EXPECT_TRUE(log->contains("Shader/Broken"));
}

TEST_F(ResourcesTest, TextResources) {
    dir.write("GMId.txt", " 2\n");
    // The text comes back as written, with its leading space and line end, so a caller that wants
    // a number has to allow for them.
    EXPECT_EQ(res.loadText("GMId"), " 2\n");
    // nullopt keeps a missing file apart from an empty one.
    EXPECT_EQ(res.loadText("Nothing"), std::nullopt);
}

TEST(ComponentRegistry, PlatformTypesAreKnownGlobally) {
    // Asks the global registry, not the fixture's own, so these types must be known without any
    // registration by the test.
    for (auto* t : {"Text", "Image", "RawImage", "Button", "HitGroup", "PointerEventRelay", "SoundSource"})
        EXPECT_NE(ComponentRegistry::global().find(t), nullptr) << t;
}

}  // namespace
}  // namespace hm
