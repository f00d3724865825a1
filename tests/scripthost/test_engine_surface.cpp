// The engine surface that script modules drive: UI controls under simulated pointer input,
// placement, the delegate shapes, and resource bundles.
#include <filesystem>

#include <gtest/gtest.h>

#include <algorithm>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/tokentype.h>

#include "platform/system/files.h"
#include "scripthost/script_runtime.h"

#include "platform/scene/node.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "support/desktop.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

TEST(EngineSurface, ControlsUnderPointerInput) {
    Desktop d(testModule("Elements"));
    ASSERT_TRUE(d.run([&] { return d.logged("graphic base finds"); })) << d.client->log->lines().back().text;
    d.client->world->frame();
    // Toggles of one group exclude each other; the one that is on stays on when clicked.
    d.click({250, 600});
    d.click({400, 600});
    d.click({400, 600});
    auto lines = d.client->log->texts(LogLevel::Info);
    std::vector<std::string> toggles;
    for (auto& l : lines)
        if (l.rfind("toggle ", 0) == 0) toggles.push_back(l);
    EXPECT_EQ(toggles, (std::vector<std::string>{"toggle 1 True", "toggle 1 False", "toggle 2 True"}));

    // The slider takes its value from where it is pressed and dragged, clamped to its range.
    Node* slider = d.scene().find("Slider");
    d.click({180, 450});
    EXPECT_EQ(slider->getComponent<Slider>()->value(), 2);
    EXPECT_TRUE(d.logged("slider released at 2 over Slider"));
    d.drag({180, 450}, {700, 450});
    EXPECT_EQ(slider->getComponent<Slider>()->value(), 10);
    EXPECT_TRUE(d.logged("slider released at 10 over nothing"));
    EXPECT_TRUE(d.logged("slider listener refused: no delegate converter is registered for UiAction<float>"));

    // The scroll view's content follows a drag and is clamped at its bottom edge.
    Node* content = d.scene().find("View")->findChild("Content");
    d.drag({900, 250}, {900, 1250});
    EXPECT_EQ(content->localPosition().y, 500);
    EXPECT_TRUE(d.logged("scrolled to (0, 0)"));
    d.drag({900, 250}, {900, 200});
    EXPECT_EQ(content->localPosition().y, 450);  // no inertia: it stays where it was let go
    d.client->world->frames(5);
    EXPECT_EQ(content->localPosition().y, 450);

    // The input field takes typed text once selected, up to its limit, and submits it.
    d.click({300, 150});
    d.scene().input().typeText("hello world");
    d.scene().input().pressSubmit();
    d.client->world->frame();
    EXPECT_TRUE(d.logged("submitted hello"));
}

TEST(EngineSurface, TheModuleHearsOfHoverAndTheWheel) {
    Desktop d(testModule("Elements"));
    ASSERT_TRUE(d.run([&] { return d.logged("graphic base finds"); })) << d.client->log->lines().back().text;
    EXPECT_TRUE(d.logged("refused: scrollSensitivity: pixels a wheel notch, 0 or more, not -1; kept 40"));
    Node* content = d.scene().find("View")->findChild("Content");
    auto& in = d.scene().input();
    auto frame = [&] { d.client->world->frame(); };
    in.movePointer({900, 250});  // over the view, above its row
    frame();
    EXPECT_TRUE(d.logged("pointer came over View"));
    in.scrollWheel({0, -1});  // toward the user: the view (added first) moves, then the module hears
    frame();
    EXPECT_EQ(content->localPosition().y, 140);
    EXPECT_TRUE(d.logged("wheel (0, -1) over View at 0.9"));
    in.scrollWheel({0, 3});  // back up, clamped at the top
    frame();
    EXPECT_EQ(content->localPosition().y, 100);
    in.movePointer({900, 330});  // onto the row inside the view: no exit
    frame();
    in.movePointer({1200, 650});
    frame();
    EXPECT_TRUE(d.logged("pointer left the view for nothing"));
    auto lines = d.client->log->texts(LogLevel::Info);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("pointer ", 0) == 0; }), 2);
}

TEST(EngineSurface, PlacementFromScriptCode) {
    Desktop d(testModule("Elements"));
    ASSERT_TRUE(d.run([&] { return d.logged("graphic base finds"); })) << d.client->log->lines().back().text;
    for (const char* line : {"child world (100, 120, 0)", "round trip (3, 4, 5)",
                             "kept world True local (150, 100, 0) scale (2, 2, 1)", "kept local (150, 100, 0) index 0 of 1",
                             "first sibling B", "stretched (1260, 50) at (0, -335, 0)",
                             "graphic base finds True RGBA(1, 0, 0, 0.5)"})
        EXPECT_TRUE(d.logged(line)) << line;
}

TEST(EngineSurface, EveryRegisteredShapeHasAHostMember) {
    Desktop d(testModule("AllShapes"));
    ASSERT_TRUE(d.run([&] { return d.logged("callback(float)"); })) << d.client->log->lines().back().text;
    std::vector<std::string> accepted, refused;
    for (auto& l : d.client->log->texts(LogLevel::Info)) {
        if (l.rfind("accepted ", 0) == 0) accepted.push_back(l);
        if (l.rfind("refused ", 0) == 0) refused.push_back(l);
    }
    // 43 registrations: 36 lines, seven of which cover a shape and its converter.
    EXPECT_EQ(accepted.size(), 36u) << ::testing::PrintToString(accepted);
    EXPECT_EQ(refused, (std::vector<std::string>{
                           "refused slider UiAction<float>: no delegate converter is registered for UiAction<float>",
                           "refused callback(float): no delegate shape is registered for callback(float)"}));
}

// The module authors' reference (docs/host-api/, one page per family) has a section for every
// public host type, nested ones under their outer type's name.
TEST(EngineSurface, TheReferenceHasASectionForEveryPublicHostType) {
    ScriptDomain domain;
    std::string pages;
    for (const auto& entry : std::filesystem::directory_iterator(HM_SOURCE_DIR "/docs/host-api"))
        if (entry.path().extension() == ".md") pages += files::readText(entry.path().string());
    MonoImage* image = domain.hostImage();
    int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    std::vector<std::string> missing;
    int seen = 0;
    for (int row = 2; row <= rows; ++row) {  // row 1 is the module's own type
        MonoClass* k = mono_class_get(image, MONO_TOKEN_TYPE_DEF | static_cast<std::uint32_t>(row));
        if (!k) continue;
        std::uint32_t visibility = mono_class_get_flags(k) & MONO_TYPE_ATTR_VISIBILITY_MASK;
        MonoClass* outer = mono_class_get_nesting_type(k);
        if (visibility != (outer ? MONO_TYPE_ATTR_NESTED_PUBLIC : MONO_TYPE_ATTR_PUBLIC)) continue;
        if (outer && (mono_class_get_flags(outer) & MONO_TYPE_ATTR_VISIBILITY_MASK) != MONO_TYPE_ATTR_PUBLIC) continue;
        std::string name = mono_class_get_name(k);
        name = name.substr(0, name.find('`'));
        if (outer) name = std::string(mono_class_get_name(outer)) + "." + name;
        ++seen;
        // The heading is the name in backticks, its generic parameters after it.
        std::string heading = "\n## `" + name;
        bool found = false;
        for (std::size_t at = pages.find(heading); at != std::string::npos && !found; at = pages.find(heading, at + 1)) {
            std::size_t next = at + heading.size();
            found = next < pages.size() && (pages[next] == '`' || pages[next] == '<');
        }
        if (!found) missing.push_back(name);
    }
    EXPECT_GT(seen, 60);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace hm
