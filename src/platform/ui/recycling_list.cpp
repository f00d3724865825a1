#include "platform/ui/recycling_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/system/log.h"
#include "platform/ui/scroll_view.h"

namespace hm {

namespace {

constexpr int kMaxMargin = 8;
// The owner's fill may change the list (its count, a refresh, a scroll); the changes are taken
// in a few passes of the same update and the rest in the next frame, so a fill that always
// changes something cannot hold the frame.
constexpr int kMaxPasses = 4;
// A view never needs more rows than a screen holds; a list whose sizes would ask for more (rows
// a thousandth of a unit high, say) makes no more than this many.
constexpr long long kMaxRows = 1024;

struct Span {
    double min, max;
};

// The viewport's rectangle in the content's space, along the list's axis.
Span viewSpan(const Node& viewport, const Node& content, bool horizontal) {
    Vec2 lo = viewport.rectMin(), size = viewport.size();
    Span s{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (Vec2 corner : {lo, Vec2{lo.x + size.x, lo.y}, Vec2{lo.x, lo.y + size.y}, Vec2{lo.x + size.x, lo.y + size.y}}) {
        Vec3 world = viewport.transformPoint({corner.x, corner.y, 0});
        Vec3 local = content.inverseTransformPoint(world);
        double v = horizontal ? local.x : local.y;
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
    }
    return s;
}

bool finiteAtLeast(float v, float least, bool strictly) { return std::isfinite(v) && (strictly ? v > least : v >= least); }

}  // namespace

ScrollView* RecyclingList::scrollView() const {
    if (ScrollView* v = view_.get()) return v;
    return node() ? node()->getComponent<ScrollView>() : nullptr;
}

void RecyclingList::setScrollView(ScrollView* view) {
    view_ = view;
    markDirty();
}

void RecyclingList::setRowFactory(RowFactory factory) {
    factory_ = std::move(factory);
    factoryFailed_ = false;
    update();
}

void RecyclingList::setFill(RowFill fill) {
    fill_ = std::move(fill);
    refresh();
}

void RecyclingList::setItemCount(int count) {
    count = std::max(count, 0);
    if (count == count_ && counted_) return;
    count_ = count;
    counted_ = true;
    markDirty();
}

bool RecyclingList::setRowSize(float size) {
    if (!finiteAtLeast(size, 0, true)) return false;
    rowSize_ = size;
    markDirty();
    return true;
}

bool RecyclingList::setSpacing(float spacing) {
    if (!finiteAtLeast(spacing, 0, false)) return false;
    spacing_ = spacing;
    markDirty();
    return true;
}

bool RecyclingList::setPadding(float padding) {
    if (!finiteAtLeast(padding, 0, false)) return false;
    padding_ = padding;
    markDirty();
    return true;
}

void RecyclingList::setMargin(int rows) {
    margin_ = std::clamp(rows, 0, kMaxMargin);
    markDirty();
}

void RecyclingList::setHorizontal(bool on) {
    if (horizontal_ == on) return;
    horizontal_ = on;
    markDirty();
}

void RecyclingList::setFitsRowsAcross(bool on) {
    fitAcross_ = on;
    markDirty();
}

void RecyclingList::markDirty() {
    layoutChanged_ = true;
    update();
}

// Asked for from inside a fill, a refresh waits for the next update: a fill that always asks for
// one would otherwise never let the update end.
void RecyclingList::refresh() {
    refillAll_ = true;
    if (!updating_) update();
}

void RecyclingList::refreshItem(int index) {
    stale_.push_back(index);
    if (!updating_) update();
}

int RecyclingList::indexOfRow(const Node* row) const {
    if (!row) return -1;
    for (auto& r : rows_)
        if (r.index >= 0 && r.node.get() == row) return r.index;
    return -1;
}

Node* RecyclingList::rowOfItem(int index) const {
    if (index < 0) return nullptr;
    for (auto& r : rows_)
        if (r.index == index) return r.node.get();
    return nullptr;
}

std::pair<int, int> RecyclingList::shownRange() const {
    int lo = -1, hi = -1;
    for (auto& r : rows_) {
        if (r.index < 0) continue;
        lo = lo < 0 ? r.index : std::min(lo, r.index);
        hi = std::max(hi, r.index);
    }
    return {lo, hi};
}

std::size_t RecyclingList::rowsShown() const {
    return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.index >= 0; }));
}

std::size_t RecyclingList::rowsAlive() const {
    return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.node.get() != nullptr; }));
}

double RecyclingList::contentExtent() const {
    if (count_ == 0) return 2.0 * padding_;
    return 2.0 * padding_ + count_ * pitch() - spacing_;
}

void RecyclingList::sizeContent() {
    ScrollView* sv = scrollView();
    Node* content = sv ? sv->content() : nullptr;
    // Until it is given a count the content is left as it is, so that the settings (from a
    // template, say) can come in any order.
    if (!content || !counted_) return;
    Vec2 size = content->size();
    float want = static_cast<float>(contentExtent());
    float& along = horizontal_ ? size.x : size.y;
    if (along == want) return;
    // The content grows or shrinks at its far end: its top (left) edge stays where it is, and with
    // it the items that show, unless the scroll view's bounds then move it.
    float grown = want - along;
    along = want;
    Vec3 p = content->localPosition();
    Vec3 s = content->localScale();
    Vec2 pivot = content->pivot();
    if (horizontal_)
        p.x += pivot.x * grown * s.x;
    else
        p.y -= (1 - pivot.y) * grown * s.y;
    content->setSize(size);
    content->setLocalPosition(p);
    sv->clamp();
}

void RecyclingList::place(Node& row, int index) const {
    Node* content = row.parent();
    if (!content) return;
    Vec2 cmin = content->rectMin(), csize = content->size();
    Vec2 size = row.size(), pivot = row.pivot();
    double start = padding_ + index * pitch();
    Vec3 p = row.localPosition();
    if (horizontal_) {
        size.x = rowSize_;
        if (fitAcross_) size.y = csize.y;
        p.x = static_cast<float>(cmin.x + start + pivot.x * rowSize_);
        p.y = fitAcross_ ? cmin.y + pivot.y * csize.y : cmin.y + 0.5f * csize.y + (pivot.y - 0.5f) * size.y;
    } else {
        size.y = rowSize_;
        if (fitAcross_) size.x = csize.x;
        p.y = static_cast<float>(cmin.y + csize.y - start - (1 - pivot.y) * rowSize_);
        p.x = fitAcross_ ? cmin.x + pivot.x * csize.x : cmin.x + 0.5f * csize.x + (pivot.x - 0.5f) * size.x;
    }
    row.setSize(size);
    row.setLocalPosition(p);
}

Node* RecyclingList::makeRow(Node& content) {
    if (factoryFailed_) return nullptr;
    Node* row = factory_ ? factory_(content) : content.createChild("Row");
    if (!row || row->parent() != &content) {
        // A row source that cannot make rows is named once; the list shows none until it is
        // given another.
        if (row) row->destroy();
        Log::error("recycling list: its row source made no row under the content; the list shows no rows");
        factoryFailed_ = true;
        return nullptr;
    }
    if (created_) created_(*row);
    return row;
}

void RecyclingList::fillRow(Row& row, int index) {
    row.index = index;
    Node* n = row.node.get();
    if (!n) return;
    place(*n, index);
    n->setActive(true);
    if (fill_) fill_(*n, index);
}

void RecyclingList::dropGoneRows() {
    ScrollView* sv = scrollView();
    Node* content = sv ? sv->content() : nullptr;
    std::erase_if(rows_, [&](const Row& r) {
        Node* n = r.node.get();
        return !n || n->destroyPending() || n->parent() != content;
    });
}

void RecyclingList::orderRows() {
    std::vector<const Row*> shown;
    for (auto& r : rows_)
        if (r.index >= 0 && r.node.get()) shown.push_back(&r);
    std::sort(shown.begin(), shown.end(), [](const Row* a, const Row* b) { return a->index < b->index; });
    bool inOrder = true;
    for (std::size_t i = 1; i < shown.size() && inOrder; ++i)
        inOrder = shown[i - 1]->node.get()->siblingIndex() < shown[i]->node.get()->siblingIndex();
    if (inOrder) return;
    // Rows follow their items' order among the content's children, so they are drawn, hit and
    // found by name in the order the list shows them.
    for (const Row* r : shown) r->node.get()->setAsLastSibling();
}

void RecyclingList::update() {
    if (updating_) {
        again_ = true;
        return;
    }
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{updating_};
    updating_ = true;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        again_ = false;
        ScrollView* sv = scrollView();
        Node* content = sv ? sv->content() : nullptr;
        Node* viewport = sv ? sv->viewport() : nullptr;
        if (!content || !viewport) return;
        dropGoneRows();
        bool relayout = layoutChanged_;
        layoutChanged_ = false;
        sizeContent();

        // The items whose rows meet the view, and the margin either side.
        Span v = viewSpan(*viewport, *content, horizontal_);
        double origin = horizontal_ ? content->rectMin().x + padding_
                                    : content->rectMin().y + content->size().y - padding_;
        double from = horizontal_ ? v.min - origin : origin - v.max;  // distance from the first row's start
        double to = horizontal_ ? v.max - origin : origin - v.min;
        // Worked out in doubles and held to the items before they become indices, whatever the
        // sizes and positions are; a view that would take more rows than kMaxRows gets that many.
        long long first = 1, last = 0;
        if (std::isfinite(from) && std::isfinite(to)) {
            double lo = std::floor((from - rowSize_) / pitch()) + 1 - margin_;
            double hi = std::ceil(to / pitch()) - 1 + margin_;
            lo = std::clamp(lo, 0.0, static_cast<double>(count_));
            hi = std::clamp(hi, -1.0, static_cast<double>(count_) - 1);
            first = static_cast<long long>(lo);
            last = std::min(static_cast<long long>(hi), first + kMaxRows - 1);
        }

        bool changed = false;
        for (auto& r : rows_)
            if (r.index >= 0 && (r.index < first || r.index > last)) {
                r.index = -1;
                changed = true;
            }
        std::vector<Row*> at(first <= last ? static_cast<std::size_t>(last - first + 1) : 0, nullptr);
        for (auto& r : rows_)
            if (r.index >= 0) at[static_cast<std::size_t>(r.index - first)] = &r;
        bool refillAll = std::exchange(refillAll_, false);
        std::vector<int> stale = std::exchange(stale_, {});
        std::size_t spare = 0;
        for (long long i = first; i <= last; ++i) {
            int index = static_cast<int>(i);
            Row*& slot = at[static_cast<std::size_t>(i - first)];
            if (slot) {
                bool refill = refillAll || std::find(stale.begin(), stale.end(), index) != stale.end();
                if (refill)
                    fillRow(*slot, index);
                else if (relayout)
                    if (Node* n = slot->node.get()) place(*n, index);
                continue;
            }
            while (spare < rows_.size() && rows_[spare].index >= 0) ++spare;
            if (spare == rows_.size()) {
                Node* made = makeRow(*content);
                if (!made) break;
                rows_.push_back({made, -1});
                // The vector may have moved: the rows it held are looked up again.
                for (auto& r : rows_)
                    if (r.index >= 0) at[static_cast<std::size_t>(r.index - first)] = &r;
            }
            changed = true;
            fillRow(rows_[spare], index);
            // The fill changed the count or the sizes: the indices past here may not be items
            // any more, so the next pass starts from what the list is now.
            if (layoutChanged_) break;
        }

        // Spare rows are hidden; more of them than the view could need are let go.
        double extent = v.max - v.min;
        std::size_t capacity = static_cast<std::size_t>(
            std::isfinite(extent) ? std::min(std::ceil(extent / pitch()) + 1 + 2 * margin_, double{kMaxRows}) : 0);
        std::size_t kept = 0;
        for (auto& r : rows_) {
            Node* n = r.node.get();
            if (!n) continue;
            if (r.index >= 0) {
                ++kept;
                continue;
            }
            if (kept < capacity) {
                ++kept;
                n->setActive(false);
            } else {
                n->destroy();
                r.node.reset();
            }
        }
        std::erase_if(rows_, [](const Row& r) { return !r.node.get(); });
        if (changed) orderRows();
        if (!again_) break;
    }
}

void RecyclingList::scrollTo(int index) {
    ScrollView* sv = scrollView();
    Node* content = sv ? sv->content() : nullptr;
    Node* viewport = sv ? sv->viewport() : nullptr;
    if (!content || !viewport) return;
    sizeContent();
    index = std::clamp(index, 0, std::max(count_ - 1, 0));
    // Where the item starts and where the view starts, both in the content's space; the content
    // moves by the difference, as its parent sees it.
    Span v = viewSpan(*viewport, *content, horizontal_);
    double start = padding_ + index * pitch();
    Vec3 itemAt = horizontal_ ? Vec3{static_cast<float>(content->rectMin().x + start), 0, 0}
                              : Vec3{0, static_cast<float>(content->rectMin().y + content->size().y - start), 0};
    Vec3 viewAt = horizontal_ ? Vec3{static_cast<float>(v.min), 0, 0} : Vec3{0, static_cast<float>(v.max), 0};
    Node* parent = content->parent();
    Vec3 a = content->transformPoint(itemAt), b = content->transformPoint(viewAt);
    if (parent) a = parent->inverseTransformPoint(a), b = parent->inverseTransformPoint(b);
    Vec3 p = content->localPosition();
    if (horizontal_)
        p.x += b.x - a.x;
    else
        p.y += b.y - a.y;
    sv->stopMovement();
    sv->setContentPosition(p);
    update();
}

}  // namespace hm
