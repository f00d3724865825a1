// Layout groups and content-size fitters against rectangles counted by hand. The parent is
// 300x100 with its pivot in the middle, so its own space runs from (-150, -50) to (150, 50);
// rectangles are given there as (left, bottom, width, height).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/layout_pass.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

struct R {
    float x, y, w, h;
};

// localPosition is the pivot's place in the parent, so the pivot's share of the size is taken off
// to reach the left bottom corner: a 50x40 child at (-115, 25) with its pivot in the middle gives
// (-140, 5, 50, 40). Scale and rotation are left out, so this holds for upright, unscaled
// children.
R rectOf(const Node& n) {
    Vec2 s = n.size(), p = n.pivot();
    Vec3 pos = n.localPosition();
    return {pos.x - p.x * s.x, pos.y - p.y * s.y, s.x, s.y};
}

// A wrong child count ends only this helper, before an index could run past the children; the
// calling test goes on. The tolerance leaves room for wanted values rounded to four decimals, such
// as 84.6667.
void expectRects(const Node& parent, const std::vector<R>& want, const std::string& what) {
    ASSERT_EQ(parent.childCount(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        R got = rectOf(*parent.child(i));
        EXPECT_NEAR(got.x, want[i].x, 1e-3) << what << " child " << i << " left";
        EXPECT_NEAR(got.y, want[i].y, 1e-3) << what << " child " << i << " bottom";
        EXPECT_NEAR(got.w, want[i].w, 1e-3) << what << " child " << i << " width";
        EXPECT_NEAR(got.h, want[i].h, 1e-3) << what << " child " << i << " height";
    }
}

struct LayoutTest : ::testing::Test {
    World w;
    Node* parent(const std::vector<Vec2>& children) {
        Node* p = w.scene.createNode("P");
        p->setSize({300, 100});
        for (std::size_t i = 0; i < children.size(); ++i) {
            Node* c = w.scene.createNode("C" + std::to_string(i), p);
            c->setSize(children[i]);
            c->setLocalPosition({1000, 1000, 7});  // anywhere: the group places it
        }
        return p;
    }
};

TEST_F(LayoutTest, RowsAndColumnsPlaceTheirChildren) {
    struct Case {
        const char* what;
        bool vertical;
        Padding padding;
        float spacing;
        HorizontalAlign ax;
        VerticalAlign ay;
        // Control lets the group set a child's size; expand shares out the space left over. They
        // work apart: with expand alone a child keeps its size inside a larger share, and with
        // control alone a plain child gets the size it already had.
        bool controlW, controlH, expandW, expandH;
        std::vector<Vec2> children;
        std::vector<R> want;
    };
    const Vec2 c{50, 40};
    // Padding is left, right, top, bottom. In the first case the left edge is -150 + 10 = -140,
    // the child's bottom 50 - 5 - 40 = 5, and the next child starts at -140 + 50 + 8 = -82. In the
    // third the last child ends at 150 - 20 = 130, so its left is 80, and the bottom is -50 + 15 =
    // -35.
    const std::vector<Case> cases = {
        {"row, upper left", false, {10, 20, 5, 15}, 8, HorizontalAlign::Left, VerticalAlign::Top, false, false, false, false,
         {c, c, c}, {{-140, 5, 50, 40}, {-82, 5, 50, 40}, {-24, 5, 50, 40}}},
        // Inner 270x80, content 166 wide: (270 - 166) / 2 = 52 in from the left, 20 down.
        {"row, middle centre", false, {10, 20, 5, 15}, 8, HorizontalAlign::Center, VerticalAlign::Middle, false, false, false, false,
         {c, c, c}, {{-88, -15, 50, 40}, {-30, -15, 50, 40}, {28, -15, 50, 40}}},
        {"row, lower right", false, {10, 20, 5, 15}, 8, HorizontalAlign::Right, VerticalAlign::Bottom, false, false, false, false,
         {c, c, c}, {{-36, -35, 50, 40}, {22, -35, 50, 40}, {80, -35, 50, 40}}},
        // Controlled and expanded: (270 - 166) / 3 more each, the full inner height.
        {"row, sizes controlled and expanded", false, {10, 20, 5, 15}, 8, HorizontalAlign::Left, VerticalAlign::Top, true, true, true, true,
         {c, c, c}, {{-140, -35, 84.6667f, 80}, {-47.3333f, -35, 84.6667f, 80}, {45.3333f, -35, 84.6667f, 80}}},
        {"row, sizes controlled, not expanded", false, {}, 0, HorizontalAlign::Left, VerticalAlign::Top, true, true, false, false,
         {{30, 20}, {60, 10}}, {{-150, 30, 30, 20}, {-120, 40, 60, 10}}},
        {"column, upper centre", true, {}, 4, HorizontalAlign::Center, VerticalAlign::Top, false, false, false, false,
         {c, c}, {{-25, 10, 50, 40}, {-25, -34, 50, 40}}},
        // Expand without control: each child gets a share 8 taller and sits at its top.
        {"column, spread out", true, {}, 4, HorizontalAlign::Left, VerticalAlign::Top, false, false, false, true,
         {c, c}, {{-150, 10, 50, 40}, {-150, -42, 50, 40}}},
        {"column, widths controlled and expanded", true, {5, 5, 0, 0}, 0, HorizontalAlign::Left, VerticalAlign::Bottom, true, false, true, false,
         {c, c}, {{-145, -10, 290, 40}, {-145, -50, 290, 40}}},
    };
    for (const Case& k : cases) {
        Node* p = parent(k.children);
        // The two branches give pointers to sibling classes, so one is cast to the shared base to
        // give the conditional a common type.
        LineLayoutGroup* g = k.vertical ? static_cast<LineLayoutGroup*>(p->addComponent<VerticalLayoutGroup>())
                                        : p->addComponent<HorizontalLayoutGroup>();
        g->setPadding(k.padding);
        g->setSpacing(k.spacing);
        g->setChildAlignment(k.ax, k.ay);
        g->controlWidth = k.controlW, g->controlHeight = k.controlH, g->expandWidth = k.expandW, g->expandHeight = k.expandH;
        EXPECT_EQ(layoutSubtree(*p), k.children.size()) << k.what;
        expectRects(*p, k.want, k.what);
        // Placing a child writes x and y and leaves the z that parent() gave it.
        for (std::size_t i = 0; i < p->childCount(); ++i) EXPECT_EQ(p->child(i)->localPosition().z, 7) << k.what;
        p->destroy();
        w.frame();
    }
}

TEST_F(LayoutTest, GridsFillRowByRow) {
    struct Case {
        const char* what;
        GridConstraint constraint;
        // Flexible does not go by this number: the first case has 1 here and still gets four
        // columns, as 4 * 60 + 3 * 10 = 270 fits into 300 while five columns need 340.
        int count;
        HorizontalAlign ax;
        VerticalAlign ay;
        std::vector<R> want;
    };
    // Cells 60x30 with spacing (10, 5): four fit the 300 width.
    const std::vector<Case> cases = {
        {"flexible, upper left", GridConstraint::Flexible, 1, HorizontalAlign::Left, VerticalAlign::Top,
         {{-150, 20, 60, 30}, {-80, 20, 60, 30}, {-10, 20, 60, 30}, {60, 20, 60, 30}, {-150, -15, 60, 30}}},
        // Two columns, three rows: a block 130x100, centred.
        {"two columns, centred", GridConstraint::FixedColumnCount, 2, HorizontalAlign::Center, VerticalAlign::Middle,
         {{-65, 20, 60, 30}, {5, 20, 60, 30}, {-65, -15, 60, 30}, {5, -15, 60, 30}, {-65, -50, 60, 30}}},
        // One row: five columns, 340 wide, from the right edge.
        {"one row, right", GridConstraint::FixedRowCount, 1, HorizontalAlign::Right, VerticalAlign::Bottom,
         {{-190, -50, 60, 30}, {-120, -50, 60, 30}, {-50, -50, 60, 30}, {20, -50, 60, 30}, {90, -50, 60, 30}}},
    };
    // An unfilled last row starts at the left of the block even when the block is centred, as the
    // fifth child at x = -65 shows. Content too large for the parent is not squeezed: the single
    // row of 5 * 60 + 4 * 10 = 340 ends at 150 and starts at -190, 40 beyond the left edge.
    for (const Case& k : cases) {
        Node* p = parent(std::vector<Vec2>(5, {10, 10}));
        auto* g = p->addComponent<GridLayoutGroup>();
        g->setCellSize({60, 30});
        g->setSpacing({10, 5});
        g->setConstraint(k.constraint, k.count);
        g->setChildAlignment(k.ax, k.ay);
        layoutSubtree(*p);
        expectRects(*p, k.want, k.what);
        p->destroy();
        w.frame();
    }
}

TEST_F(LayoutTest, FittersTakeWhatTheirContentPrefers) {
    // A column with padding 10 above and below and spacing 5 around children 40 and 30 high.
    Node* p = parent({{50, 40}, {80, 30}});
    auto* g = p->addComponent<VerticalLayoutGroup>();
    g->setPadding({2, 3, 10, 10});
    g->setSpacing(5);
    auto* f = p->addComponent<ContentSizeFitter>();
    // Only the height is fitted at first, to 10 + 40 + 5 + 30 + 10 = 95, and the width stays 300.
    // Once the width is fitted too, it follows the widest child: 2 + 80 + 3 = 85.
    f->verticalFit = FitMode::PreferredSize;
    layoutSubtree(*p);
    EXPECT_EQ(p->size(), (Vec2{300, 95}));
    f->horizontalFit = FitMode::PreferredSize;
    layoutSubtree(*p);
    EXPECT_EQ(p->size(), (Vec2{85, 95}));
    EXPECT_EQ(preferredSizeOf(*p), (Vec2{85, 95}));
    // The children sit in the new rectangle: (-42.5, -47.5) to (42.5, 47.5).
    expectRects(*p, {{-40.5f, -2.5f, 50, 40}, {-40.5f, -37.5f, 80, 30}}, "fitted column");

    // A text fits its string (the estimated measure: 5 per character at size 10, lines of 12).
    Node* label = w.scene.createNode("Label");
    label->setSize({10, 10});
    auto* t = label->addComponent<Text>();
    t->setText("hello world");
    t->setFontSize(10);
    auto* lf = label->addComponent<ContentSizeFitter>();
    // The height has to be measured at the fitted width: 11 characters make 55, and at 55 the text
    // needs one line of 12. At the old width of 10 it would wrap and come out taller.
    lf->horizontalFit = lf->verticalFit = FitMode::PreferredSize;
    layoutSubtree(*label);
    EXPECT_EQ(label->size(), (Vec2{55, 12}));
}

TEST_F(LayoutTest, NestedGroupsElementsAndWhatIsLeftOut) {
    // A column that sets its rows' heights to what they prefer: each row is a group of two 50x40
    // cells with padding 5 all round (50 high), the middle one a text of two lines at size 10.
    Node* col = w.scene.createNode("Column");
    col->setSize({300, 300});
    auto* v = col->addComponent<VerticalLayoutGroup>();
    v->controlHeight = true;
    for (int i = 0; i < 2; ++i) {
        Node* row = w.scene.createNode("Row" + std::to_string(i), col);
        row->setSize({300, 10});
        row->addComponent<HorizontalLayoutGroup>()->setPadding({5, 5, 5, 5});
        for (int k = 0; k < 2; ++k) w.scene.createNode("Cell", row)->setSize({50, 40});
    }
    Node* text = w.scene.createNode("Text", col);
    // Five characters at 5 each need 25, more than this width of 20, so the text breaks at the
    // space into two lines of 12.
    text->setSize({20, 10});
    auto* t = text->addComponent<Text>();
    t->setText("ab cd");
    t->setFontSize(10);
    Node* fixed = w.scene.createNode("Fixed", col);
    fixed->addComponent<LayoutElement>()->setPreferredSize({-1, 70});
    Node* ignored = w.scene.createNode("Ignored", col);
    ignored->setLocalPosition({1, 2, 3});
    ignored->addComponent<LayoutElement>()->ignoreLayout = true;
    Node* hidden = w.scene.createNode("Hidden", col);
    hidden->setLocalPosition({4, 5, 6});
    hidden->setActive(false);
    layoutSubtree(*col);
    // Tops: 150, 100, 50 (rows of 50), the text's two lines (24) down to 26, then 70 down to -44.
    EXPECT_NEAR(rectOf(*col->child(0)).y, 100, 1e-3);
    EXPECT_NEAR(rectOf(*col->child(0)).h, 50, 1e-3);
    EXPECT_NEAR(rectOf(*col->child(1)).y, 50, 1e-3);
    EXPECT_NEAR(rectOf(*text).h, 24, 1e-3);
    EXPECT_NEAR(rectOf(*text).y, 26, 1e-3);
    EXPECT_NEAR(rectOf(*fixed).h, 70, 1e-3);
    EXPECT_NEAR(rectOf(*fixed).y, -44, 1e-3);
    // The rows' own cells were placed inside the rows' new rectangles.
    EXPECT_NEAR(rectOf(*col->child(0)->child(1)).x, -95, 1e-3);
    // Depends on the row having its new height of 50 before its cells are placed: the top is then
    // 25 and the cell's bottom 25 - 5 - 40 = -20. Worked out from the old height of 10 it would be
    // -40.
    EXPECT_NEAR(rectOf(*col->child(0)->child(1)).y, -20, 1e-3);
    // Both keep the positions set above: the column passes over a child that is ignored or
    // inactive.
    EXPECT_EQ(ignored->localPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(hidden->localPosition(), (Vec3{4, 5, 6}));
}

TEST_F(LayoutTest, TheFrameLoopLaysOutOncePerFrameWhatCodeAndTemplatesBuild) {
    Node* p = parent({{50, 40}});
    p->addComponent<HorizontalLayoutGroup>()->setSpacing(10);
    w.frame();
    EXPECT_NEAR(rectOf(*p->child(0)).x, -150, 1e-3);
    // Nothing here calls layoutSubtree; the frame itself lays out. A child added between two
    // frames gets its place in the next one, at -150 + 50 + 10 = -90.
    w.scene.createNode("Later", p)->setSize({20, 20});
    w.frame();
    EXPECT_NEAR(rectOf(*p->child(1)).x, -90, 1e-3);
    EXPECT_NEAR(rectOf(*p->child(1)).y, 30, 1e-3);

    const char* json = R"({"kind": "template", "root": {"name": "List", "size": [200, 100], "components": [
        {"type": "VerticalLayoutGroup", "padding": [4, 4, 6, 0], "spacing": 2, "childAlignX": "center",
         "controlWidth": true, "expandWidth": true},
        {"type": "ContentSizeFitter", "verticalFit": "preferred"}],
      "children": [
        {"name": "Title", "size": [10, 20], "components": [{"type": "Text", "text": "Team", "fontSize": 14,
          "horizontalAlign": "left", "verticalAlign": "bottom", "wrap": false, "overflow": "truncate",
          "lineSpacing": 1.5, "bold": true, "italic": true, "outlineColor": [0, 0, 0, 1], "outlineWidth": 2,
          "shadowColor": [0, 0, 0, 0.5], "shadowOffset": [2, -2]}]},
        {"name": "Row", "size": [10, 30]}]}})";
    UiTemplate t = parseUiTemplate(json, "Prefab/List", "Prefab/List.json");
    Node* list = resources().instantiate(t, w.scene, nullptr);
    w.frame();
    // 6 + 20 + 2 + 30 = 58 high; the children 192 wide from x = -96.
    EXPECT_EQ(list->size(), (Vec2{200, 58}));
    // The column controls widths only, so the children grow from 10 to 200 - 4 - 4 = 192 wide and
    // keep their heights. Counted down from the top at 29: 29 - 6 - 20 = 3, then 3 - 2 - 30 = -29,
    // which is the lower edge because the bottom padding is 0.
    expectRects(*list, {{-96, 3, 192, 20}, {-96, -29, 192, 30}}, "template");
    // Read from the node that was built, so each value has to survive both parsing and
    // instantiation.
    const TextStyle& s = list->child(0)->getComponent<Text>()->style();
    EXPECT_EQ(s.fontSize, 14);
    EXPECT_EQ(s.horizontal, HorizontalAlign::Left);
    EXPECT_EQ(s.vertical, VerticalAlign::Bottom);
    EXPECT_FALSE(s.wrap);
    EXPECT_EQ(s.overflow, TextOverflow::Truncate);
    EXPECT_EQ(s.lineSpacing, 1.5f);
    EXPECT_TRUE(s.bold && s.italic);
    EXPECT_EQ(s.outlineWidth, 2);
    EXPECT_EQ(s.shadowOffset, (Vec2{2, -2}));
}

TEST(LayoutTemplates, BadFieldsAreNamed) {
    struct Case {
        const char* component;
        const char* field;
    };
    // Each component has one bad field: an unknown word, a wrong type, a short list or a number
    // out of range. An unknown key such as preferedWidth is an error too and is not skipped over.
    const std::vector<Case> cases = {
        {R"({"type": "HorizontalLayoutGroup", "childAlignX": "diagonal"})", "childAlignX"},
        {R"({"type": "VerticalLayoutGroup", "padding": [1, 2, 3]})", "padding"},
        {R"({"type": "VerticalLayoutGroup", "spacing": "wide"})", "spacing"},
        {R"({"type": "GridLayoutGroup", "constraintCount": 0})", "constraintCount"},
        {R"({"type": "GridLayoutGroup", "constraint": "diagonal"})", "constraint"},
        {R"({"type": "ContentSizeFitter", "verticalFit": "huge"})", "verticalFit"},
        {R"({"type": "LayoutElement", "preferedWidth": 3})", "preferedWidth"},
        {R"({"type": "Text", "overflow": "spill"})", "overflow"},
        {R"({"type": "Text", "verticalAlign": 2})", "verticalAlign"},
    };
    for (const Case& c : cases) {
        std::string json = std::string(R"({"kind": "template", "root": {"name": "N", "components": [)") + c.component + "]}}";
        Scene scene;
        // Parsing and instantiation share the try, since either may be the step that rejects the
        // field. Only ResourceError is caught; any other exception leaves the loop and fails the
        // test.
        try {
            resources().instantiate(parseUiTemplate(json, "Prefab/N", "Prefab/N.json"), scene, nullptr);
            ADD_FAILURE() << c.component << " was accepted";
        } catch (const ResourceError& e) {
            // The quotes are part of the search: without them "constraint" would also be found in
            // a message about "constraintCount".
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.field + "\""), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace hm
