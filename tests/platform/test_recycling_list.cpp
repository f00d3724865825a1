// The recycling list: only the rows that meet the view (and the margin) exist, each filled for
// its own index, reused as they scroll out, through jumps, drags with inertia, count changes and
// owners that change the list from inside a fill.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "platform/resources/resources.h"
#include "platform/resources/ui_template.h"
#include "platform/ui/image.h"
#include "platform/ui/recycling_list.h"
#include "platform/ui/scroll_view.h"
#include "support/world.h"

namespace hm {
namespace {

using test::World;

// A 400x300 view at the origin; rows of 50 with 10 between them (a pitch of 60): five rows show
// at a time, six when one is cut at each end. With the margin of one row either side at most
// eight rows are needed.
struct ListFixture : ::testing::Test {
    World w;
    Node* view = nullptr;
    Node* content = nullptr;
    ScrollView* scroll = nullptr;
    RecyclingList* list = nullptr;
    std::map<const Node*, int> filled;  // the index each row was last filled for
    int made = 0, fills = 0;

    void SetUp() override {
        view = w.scene.createNode("List");
        view->setSize({400, 300});
        view->addComponent<Image>();
        scroll = view->addComponent<ScrollView>();
        scroll->horizontal = false;
        content = view->createChild("Content");
        content->setPivot({0.5f, 1});
        content->setSize({400, 0});
        content->setLocalPosition({0, 150, 0});
        scroll->setContent(content);
        list = view->addComponent<RecyclingList>();
        list->setRowCreated([this](Node&) { ++made; });
        list->setFill([this](Node& row, int index) {
            filled[&row] = index;
            ++fills;
        });
        list->setRowSize(50);
        list->setSpacing(10);
    }

    // Content moved up by `offset` from the top: the view shows the list from there down.
    void scrollToOffset(float offset) { scroll->setContentPosition({0, 150 + offset, 0}); }
    float offset() const { return content->localPosition().y - 150; }

    // What meets the view at the content's position now, with the margin, counted item by item.
    void expectShowsWhatMeetsTheView() {
        int count = list->itemCount();
        float top = offset();
        int first = -1, last = -1;
        for (int i = 0; i < count; ++i)
            if (i * 60.0f + 50 > top && i * 60.0f < top + 300) {
                if (first < 0) first = i;
                last = i;
            }
        if (first >= 0) first = std::max(0, first - 1), last = std::min(count - 1, last + 1);
        expectShows(first, last);
    }

    // Every shown row is filled for its index, placed for it, in index order among the children;
    // the rows are what the view shows with the margin, and no more nodes exist than it needs.
    void expectShows(int first, int last) {
        list->update();
        EXPECT_EQ(list->shownRange(), (std::pair<int, int>{first, last}));
        EXPECT_EQ(list->rowsShown(), first < 0 ? 0u : static_cast<std::size_t>(last - first + 1));
        EXPECT_LE(list->rowsAlive(), 8u);
        int previous = -1;
        for (auto& child : content->children()) {
            int index = list->indexOfRow(child.get());
            if (index < 0) {
                EXPECT_FALSE(child->activeSelf()) << "a spare row is hidden";
                continue;
            }
            EXPECT_TRUE(child->activeSelf());
            EXPECT_EQ(filled[child.get()], index);
            EXPECT_GT(index, previous) << "rows in the order of their items";
            previous = index;
            EXPECT_FLOAT_EQ(child->localPosition().y, -60.0f * index - 25);
            EXPECT_EQ(child->size(), (Vec2{400, 50}));
            EXPECT_EQ(list->rowOfItem(index), child.get());
        }
    }
};

TEST_F(ListFixture, RowsAliveAreTheVisibleOnesAndTheMarginAtTheTopMiddleAndEnd) {
    list->setItemCount(10000);
    EXPECT_EQ(content->size().y, 10000 * 60 - 10);
    struct Case {
        const char* where;
        float offset;
        int first, last;
    } cases[] = {
        {"top", 0, 0, 5},                       // items 0 to 4 show; 5 is the margin below
        {"middle, on a row's edge", 3000, 49, 55},
        {"middle, rows cut at both ends", 3025, 49, 56},
        {"back near the top", 70, 0, 7},   // 1 to 6 show
        {"end", 700000, 9994, 9999},           // held at the end: 9995 to 9999 show
        {"past the top", -500, 0, 5},           // held at the top
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.where);
        scrollToOffset(c.offset);
        w.frame();
        expectShows(c.first, c.last);
    }
    EXPECT_LE(made, 8);
}

TEST_F(ListFixture, ScrollToPutsTheItemAtTheTopAsFarAsTheContentAllows) {
    list->setItemCount(200);
    struct Case {
        int index;
        float offset;
    } cases[] = {{50, 3000}, {0, 0}, {199, 200 * 60 - 10 - 300}, {-3, 0}, {1000, 200 * 60 - 10 - 300}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.index);
        list->scrollTo(c.index);
        EXPECT_FLOAT_EQ(offset(), c.offset);
        EXPECT_EQ(list->shownRange().first, std::max(0, std::min(c.index, 195) - 1));
    }
}

TEST_F(ListFixture, TheCountShrinksGrowsAndEmptiesWithoutNewRows) {
    list->setItemCount(10000);
    scrollToOffset(3025);
    expectShows(49, 56);
    int before = made;

    list->setItemCount(30);  // shorter than where the view was: held at the new end
    EXPECT_FLOAT_EQ(offset(), 30 * 60 - 10 - 300);
    expectShows(24, 29);
    list->setItemCount(100);  // the view stays where it was; rows come below
    EXPECT_FLOAT_EQ(offset(), 30 * 60 - 10 - 300);
    expectShows(24, 30);
    list->setItemCount(0);
    EXPECT_EQ(content->size().y, 0);
    expectShows(-1, -1);
    list->setItemCount(-5);  // taken as none
    EXPECT_EQ(list->itemCount(), 0);
    list->setItemCount(3);
    expectShows(0, 2);
    EXPECT_EQ(made, before) << "rows are reused, never made again";
}

TEST_F(ListFixture, ADragWithInertiaReusesTheSameFewRows) {
    list->setItemCount(10000);
    scroll->inertia = true;
    auto& in = w.scene.input();
    in.pressPointer({0, -100});
    w.frame();
    for (int y = -80; y <= 100; y += 20) {
        in.movePointer({0, static_cast<float>(y)});
        w.frame();
    }
    in.releasePointer({0, 100});
    w.frame();
    float released = offset();
    EXPECT_GT(released, 150);
    expectShowsWhatMeetsTheView();
    // The content glides on, slows down and stops; every frame the list follows it.
    float last = released;
    for (int i = 0; i < 200 && scroll->velocity().y != 0; ++i) {
        w.frame();
        EXPECT_GE(offset(), last);
        last = offset();
        expectShowsWhatMeetsTheView();
    }
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_GT(offset(), released);
    EXPECT_LE(made, 8);
}

TEST_F(ListFixture, RefreshFillsTheShownRowsAgain) {
    list->setItemCount(100);
    w.frame();
    int before = fills;
    list->refresh();
    EXPECT_EQ(fills - before, 6);
    list->refreshItem(3);
    list->refreshItem(40);  // not shown: nothing to fill
    EXPECT_EQ(fills - before, 7);
    // A new fill replaces the old one and fills what shows at once.
    std::vector<int> seen;
    list->setFill([&](Node&, int index) { seen.push_back(index); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The owner may change the list from inside a fill: its count, a refresh, or a row it destroys.
TEST_F(ListFixture, AFillThatChangesTheListLeavesItConsistent) {
    list->setItemCount(10000);
    list->setFill([&](Node& row, int index) {
        filled[&row] = index;
        if (index == 3) list->setItemCount(3);  // the list ends before this item
        if (index == 1) list->refresh();
    });
    list->update();
    w.frame();
    expectShows(0, 2);

    list->setFill([&](Node& row, int index) {
        filled[&row] = index;
        if (index == 4) row.destroy();
    });
    list->setItemCount(50);
    w.frame();  // the destroyed row is gone at the end of the frame; another takes its item
    list->setFill([&](Node& row, int index) { filled[&row] = index; });
    list->refresh();
    expectShows(0, 5);
}

TEST_F(ListFixture, RefusedSizesLeaveTheListAsItWas) {
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) EXPECT_FALSE(list->setRowSize(bad)) << bad;
    for (float bad : {-1.0f, NAN, INFINITY}) {
        EXPECT_FALSE(list->setSpacing(bad)) << bad;
        EXPECT_FALSE(list->setPadding(bad)) << bad;
    }
    EXPECT_EQ(list->rowSize(), 50);
    EXPECT_EQ(list->spacing(), 10);
    list->setMargin(100);
    EXPECT_EQ(list->margin(), 8);
    list->setMargin(1);
    // Rows a thousandth of a unit high would need 300,000 nodes for the view: it gets 1,024.
    ASSERT_TRUE(list->setRowSize(0.001f));
    list->setSpacing(0);
    list->setItemCount(2000000000);
    EXPECT_EQ(list->rowsAlive(), 1024u);
    EXPECT_EQ(list->shownRange(), (std::pair<int, int>{0, 1023}));
    list->scrollTo(1999999999);
    EXPECT_LE(list->rowsAlive(), 1024u);
    // Far down a content two million units long, as near the end as a float position gets.
    EXPECT_GT(list->shownRange().first, 1999000000);
    EXPECT_LT(list->shownRange().second, 2000000000);
}

// Random jumps, count changes and sizes: the rows always match an independent count of what meets
// the view.
TEST_F(ListFixture, RandomChangesKeepEveryRowRight) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    list->setItemCount(1000);
    for (int step = 0; step < 500; ++step) {
        switch (pick(0, 5)) {
            case 0: list->setItemCount(pick(0, 2000)); break;
            case 1: list->scrollTo(pick(-10, 2010)); break;
            default: scrollToOffset(static_cast<float>(pick(-100, 130000))); break;
        }
        w.frame();
        float room = std::max(0.0f, list->itemCount() * 60.0f - 10 - 300);
        ASSERT_GE(offset(), 0);  // held within bounds by the scroll view
        ASSERT_LE(offset(), room + 1e-2f);
        SCOPED_TRACE(step);
        expectShowsWhatMeetsTheView();
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_LE(made, 8);
}

TEST(RecyclingList, AHorizontalListOfRowsThatKeepTheirHeight) {
    World w;
    Node* view = w.scene.createNode("Strip");
    view->setSize({1000, 200});
    auto* scroll = view->addComponent<ScrollView>();
    scroll->vertical = false;
    Node* content = view->createChild("Content");
    content->setPivot({0, 0.5f});
    content->setLocalPosition({-500, 0, 0});
    content->setSize({0, 200});
    scroll->setContent(content);
    auto* list = view->addComponent<RecyclingList>();
    list->setHorizontal(true);
    list->setFitsRowsAcross(false);
    list->setRowFactory([](Node& parent) {
        Node* card = parent.createChild("Card");
        card->setSize({140, 180});
        return card;
    });
    list->setRowSize(140);
    list->setSpacing(20);
    list->setPadding(15);
    list->setItemCount(8);
    EXPECT_EQ(content->size().x, 15 + 8 * 160 - 20 + 15);
    // 1000 wide from x 0: cards 0 to 6 show, and 7 as the margin.
    EXPECT_EQ(list->shownRange(), (std::pair<int, int>{0, 7}));
    Node* third = list->rowOfItem(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->name(), "Card");
    EXPECT_EQ(third->localPosition(), (Vec3{15 + 2 * 160 + 70, 0, 0}));
    EXPECT_EQ(third->size(), (Vec2{140, 180}));
    list->setItemCount(100);
    list->scrollTo(50);
    EXPECT_FLOAT_EQ(content->localPosition().x, -500 - (15 + 50 * 160));
    EXPECT_EQ(list->shownRange(), (std::pair<int, int>{49, 57}));
    EXPECT_LE(list->rowsAlive(), 10u);
}

TEST(RecyclingList, ARowSourceThatMakesNothingShowsNoRows) {
    World w;
    Node* view = w.scene.createNode("List");
    view->setSize({400, 300});
    auto* scroll = view->addComponent<ScrollView>();
    Node* content = view->createChild("Content");
    scroll->setContent(content);
    auto* list = view->addComponent<RecyclingList>();
    int asked = 0;
    list->setRowFactory([&](Node&) -> Node* {
        ++asked;
        return nullptr;
    });
    list->setItemCount(100);
    w.frames(3);
    EXPECT_EQ(list->rowsAlive(), 0u);
    list->setItemCount(200);
    EXPECT_EQ(asked, 1) << "asked once, not every frame or change";
    list->setRowFactory([&](Node& content) {  // another source is tried at once
        ++asked;
        return content.createChild("Row");
    });
    EXPECT_EQ(list->rowsShown(), 4u);  // rows of 100 in a view 300 high, and the margin
    // Without a scroll view there is nothing to list in.
    Node* lone = w.scene.createNode("Lone");
    auto* orphan = lone->addComponent<RecyclingList>();
    orphan->setItemCount(10);
    orphan->scrollTo(5);
    w.frame();
    EXPECT_EQ(orphan->rowsAlive(), 0u);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A template carries the list beside its scroll view; its settings come in the template's order,
// and until the module gives a count the content keeps the size the template gave it.
TEST(RecyclingList, ATemplateCarriesItAndBadFieldsAreRefusedByName) {
    World w;
    auto build = [&](const std::string& fields) {
        std::string text = R"({"kind":"template","root":{"name":"Strip","size":[1000,200],"components":[
            {"type":"ScrollView","content":"Content","vertical":false},
            {"type":"RecyclingList")" + fields + R"(}],
            "children":[{"name":"Content","position":[-500,0,0],"size":[1000,200],"pivot":[0,0.5]}]}})";
        return resources().instantiate(parseUiTemplate(text, "Strip", "strip.json"), w.scene, nullptr);
    };
    Node* strip = build(R"(,"padding":15,"spacing":20,"rowSize":140,"fitRowsAcross":false,"horizontal":true,"margin":2)");
    auto* list = strip->getComponent<RecyclingList>();
    ASSERT_NE(list, nullptr);
    Node* content = strip->findChild("Content");
    EXPECT_EQ(content->size(), (Vec2{1000, 200}));
    EXPECT_EQ(content->localPosition(), (Vec3{-500, 0, 0}));
    list->setItemCount(8);
    EXPECT_EQ(content->size(), (Vec2{15 + 8 * 160 - 20 + 15, 200}));
    EXPECT_EQ(content->localPosition(), (Vec3{-500, 0, 0}));
    EXPECT_EQ(list->rowOfItem(0)->localPosition(), (Vec3{15 + 70, 0, 0}));
    EXPECT_EQ(list->margin(), 2);

    struct Bad {
        const char* fields;
        const char* names;
    } bad[] = {
        {R"(,"rowSize":0)", "rowSize"},     {R"(,"spacing":-1)", "spacing"}, {R"(,"padding":-3)", "padding"},
        {R"(,"margin":9)", "margin"},       {R"(,"margin":1.5)", "margin"},  {R"(,"rowSize":"tall")", "rowSize"},
        {R"(,"rowHeight":50)", "rowHeight"},
    };
    for (auto& b : bad) {
        SCOPED_TRACE(b.fields);
        try {
            build(b.fields);
            ADD_FAILURE() << "taken";
        } catch (const ResourceError& e) {
            EXPECT_NE(std::string(e.what()).find(b.names), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace hm
