// A module's recycling list of 10,000 items: rows built by the module once, filled for their
// index as a drag and its glide carry the list, a row's button naming the item it shows, the
// refusals of bad settings, and a fill that throws for one item without stopping the others.
#include <gtest/gtest.h>

#include "platform/scene/node.h"
#include "platform/ui/recycling_list.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "support/desktop.h"

namespace hm {
namespace {

using test::Desktop;
using test::testModule;

// Log lines holding the fragment.
int linesWith(Desktop& d, const std::string& s) {
    int n = 0;
    for (auto& l : d.client->log->lines()) n += l.text.find(s) != std::string::npos;
    return n;
}

TEST(RecyclingModule, RowsAreBuiltOnceAndFilledForTheItemsThatShow) {
    Desktop d(testModule("Recycling"));
    ASSERT_TRUE(d.run([&] { return d.logged("list ready"); })) << d.client->log->lines().back().text;
    for (const char* line : {
             "list of 10000 shows 0 to 5 in 6 rows, 6 made",
             "row of item 2 says Item 2, its index 2",
             "item 40 has no row, the view -1",
             "row size refused: ArgumentException: a recycling list's rowSize is a number above 0",
             "spacing refused: ArgumentException: a recycling list's spacing is a number not below 0",
             "margin refused: ArgumentException: a recycling list's margin is 0 to 8 rows",
             "bundle refused: ArgumentNullException",
             "still rows of 50 every 60, margin 1",
             "at 5000 shows 4999 to 5005, 7 made",  // 5000 to 5004 meet the view
         })
        EXPECT_TRUE(d.logged(line)) << line;
    EXPECT_EQ(linesWith(d, "template refused: InvalidOperationException"), 1);

    Node* view = d.scene().find("Canvas")->find("View");
    ASSERT_NE(view, nullptr);
    auto* list = view->getComponent<RecyclingList>();
    Node* content = view->findChild("Content");
    // A drag up by 200 and the glide after it: the rows follow, each showing its own item.
    d.drag({640, 250}, {640, 450});
    d.client->world->runFor(4);
    EXPECT_EQ(view->getComponent<ScrollView>()->velocity().y, 0);
    float offset = content->localPosition().y - 150;
    EXPECT_GT(offset, 200);
    auto [first, last] = list->shownRange();
    EXPECT_EQ(first, std::max(0, static_cast<int>(std::floor((offset - 50) / 60)) + 1 - 1));
    EXPECT_LE(list->rowsAlive(), 8u);
    int checked = 0;
    for (int i = first; i <= last; ++i) {
        Node* row = list->rowOfItem(i);
        ASSERT_NE(row, nullptr) << i;
        std::string label = row->find("Label")->getComponent<Text>()->text();
        if (i != 7) {
            EXPECT_EQ(label, "Item " + std::to_string(i));
        }
        ++checked;
    }
    EXPECT_GE(checked, 6);

    // The fill that throws for item 7 is logged under the module's method; the list went on.
    bool named = false;
    for (auto& l : d.client->log->texts(LogLevel::Error))
        named |= l.find("Hollowmere_HotFix.Game.GameStart.") != std::string::npos && l.find("no data for item 7") != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(d.client->log->texts(LogLevel::Error));

    // A row's button names the item its row shows at the time of the click.
    int middle = (first + last) / 2;
    Vec3 at = list->rowOfItem(middle)->worldPosition();
    d.click({at.x, at.y});
    EXPECT_TRUE(d.logged("clicked item " + std::to_string(middle)));
}

}  // namespace
}  // namespace hm
