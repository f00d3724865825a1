// A recycling list: a scroll view whose content holds row nodes only for the items that show
// (and a margin of a few rows either side), however many items the list has. Rows follow one
// another at a fixed pitch (the row size plus the spacing) from the content's top (or left, for a
// horizontal list); the owner fills a row for its item's index, and a row that scrolls out is
// filled again for an index that scrolls in instead of a new node being made.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/node.h"

namespace hm {

class ScrollView;

class RecyclingList : public Component {
public:
    // Makes one row node under the content (a template instance, say); null when it cannot.
    using RowFactory = std::function<Node*(Node& content)>;
    using RowCreated = std::function<void(Node& row)>;
    using RowFill = std::function<void(Node& row, int index)>;

    // The scroll view it lists in: the one on its own node unless set.
    ScrollView* scrollView() const;
    void setScrollView(ScrollView* view);

    // Without a factory a row is an empty node named "Row"; `created` runs once for each new row
    // node (to build or wire it), `fill` each time a row is given an index (or refreshed).
    void setRowFactory(RowFactory factory);
    void setRowCreated(RowCreated created) { created_ = std::move(created); }
    void setFill(RowFill fill);

    int itemCount() const { return count_; }
    // A negative count is taken as none. The first item that shows stays where it is.
    void setItemCount(int count);
    float rowSize() const { return rowSize_; }
    // The row's extent along the list (its height; its width in a horizontal list): finite and
    // above 0, or refused (false).
    bool setRowSize(float size);
    float spacing() const { return spacing_; }
    bool setSpacing(float spacing);  // finite and not below 0
    float padding() const { return padding_; }
    bool setPadding(float padding);  // before the first row and after the last; finite, not below 0
    int margin() const { return margin_; }
    void setMargin(int rows);  // rows kept beyond each end of the view, 0 to 8
    bool horizontal() const { return horizontal_; }
    // Set before the count: the list sizes its content along its axis once it has a count.
    void setHorizontal(bool on);
    // Whether rows take the content's width (height, for a horizontal list); otherwise they keep
    // their own and are centred across it.
    bool fitsRowsAcross() const { return fitAcross_; }
    void setFitsRowsAcross(bool on);

    // Fills every row that shows again (the items' data changed).
    void refresh();
    // Fills the row of that item again when it shows.
    void refreshItem(int index);
    // Scrolls so the item starts at the view's top (left) edge, as far as the content allows.
    void scrollTo(int index);

    // The index a row shows, or -1 for a node that is not a row showing an item.
    int indexOfRow(const Node* row) const;
    Node* rowOfItem(int index) const;
    // The first and last index that have a row (-1, -1 when none does).
    std::pair<int, int> shownRange() const;
    std::size_t rowsShown() const;
    // Every row node the list holds: the shown ones and the spare ones kept hidden for reuse.
    std::size_t rowsAlive() const;

    // Brings the rows in line with where the content is now; the list does it every frame and
    // after each of its own changes.
    void update();

protected:
    void onFrame() override { update(); }

private:
    struct Row {
        Ref<Node> node;
        int index;  // -1: a spare row
    };

    double pitch() const { return static_cast<double>(rowSize_) + spacing_; }
    // The content's extent along the list for the item count.
    double contentExtent() const;
    // Sets the content's extent, keeping its top (left) edge where it is.
    void sizeContent();
    void place(Node& row, int index) const;
    Node* makeRow(Node& content);
    void fillRow(Row& row, int index);
    void dropGoneRows();
    void orderRows();
    void markDirty();

    Ref<ScrollView> view_;
    RowFactory factory_;
    RowCreated created_;
    RowFill fill_;
    std::vector<Row> rows_;
    std::vector<int> stale_;  // items whose rows are to be filled again
    int count_ = 0;
    float rowSize_ = 100;
    float spacing_ = 0;
    float padding_ = 0;
    int margin_ = 1;
    bool horizontal_ = false;
    bool fitAcross_ = true;
    bool counted_ = false;  // a count was given
    bool refillAll_ = false;
    bool layoutChanged_ = true;
    bool updating_ = false;
    bool again_ = false;
    bool factoryFailed_ = false;
};

}  // namespace hm
