// The layout components of a scene node. A layout group places the node's active children in its
// rectangle (a row, a column or a grid), inside its padding, with spacing between them and the
// whole aligned as its child alignment says; a row or column can also set its children's sizes.
// A content-size fitter gives its own node the size its content prefers. A layout element
// overrides the size a child prefers, or keeps the child out of its parent's layout. The layout
// pass (layout_pass.h) applies them once per frame.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/ui/text_style.h"

namespace hm {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const Padding&, const Padding&) = default;
};

// Values from outside kept finite and within +-kMaxLayoutExtent.
inline constexpr float kMaxLayoutExtent = 1e6f;
float keptLayoutValue(float v);
Padding keptPadding(Padding p);

// What the layout pass looks for on a node (one check per component). The parts in being are
// counted, so a scene without any is not walked each frame.
class LayoutPart : public Component {
public:
    LayoutPart() { ++inBeing_; }
    ~LayoutPart() override { --inBeing_; }
    static bool anyInBeing() { return inBeing_.load(std::memory_order_relaxed) > 0; }

private:
    static inline std::atomic<long> inBeing_{0};
};

class LayoutGroup : public LayoutPart {
public:
    Padding padding() const { return padding_; }
    void setPadding(Padding p) { padding_ = keptPadding(p); }
    HorizontalAlign alignX() const { return alignX_; }
    VerticalAlign alignY() const { return alignY_; }
    void setChildAlignment(HorizontalAlign x, VerticalAlign y) { alignX_ = x, alignY_ = y; }

private:
    Padding padding_;
    HorizontalAlign alignX_ = HorizontalAlign::Left;
    VerticalAlign alignY_ = VerticalAlign::Top;
};

// A row (horizontal) or a column (vertical) of the children, in their order.
class LineLayoutGroup : public LayoutGroup {
public:
    virtual bool vertical() const = 0;

    float spacing() const { return spacing_; }
    void setSpacing(float s) { spacing_ = keptLayoutValue(s); }
    // Child size control: with control on an axis the group sets each child's size on it to what
    // the child prefers; with expand as well, the children share the room that is left over.
    // Expand without control spreads the children out instead.
    bool controlWidth = false, controlHeight = false;
    bool expandWidth = false, expandHeight = false;

private:
    float spacing_ = 0;
};

class HorizontalLayoutGroup : public LineLayoutGroup {
public:
    bool vertical() const override { return false; }
};

class VerticalLayoutGroup : public LineLayoutGroup {
public:
    bool vertical() const override { return true; }
};

enum class GridConstraint : std::int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

// Cells of one size, filled row by row from the upper left; as many columns as fit the width
// unless the constraint fixes the columns or the rows. Each child gets the cell's size.
class GridLayoutGroup : public LayoutGroup {
public:
    Vec2 cellSize() const { return cellSize_; }
    void setCellSize(Vec2 s) { cellSize_ = {std::max(0.0f, keptLayoutValue(s.x)), std::max(0.0f, keptLayoutValue(s.y))}; }
    Vec2 spacing() const { return spacing_; }
    void setSpacing(Vec2 s) { spacing_ = {keptLayoutValue(s.x), keptLayoutValue(s.y)}; }
    GridConstraint constraint() const { return constraint_; }
    int constraintCount() const { return count_; }
    void setConstraint(GridConstraint c, int count);  // counts below 1 count as 1

private:
    Vec2 cellSize_{100, 100};
    Vec2 spacing_{};
    GridConstraint constraint_ = GridConstraint::Flexible;
    int count_ = 1;
};

enum class FitMode : std::int32_t { Unconstrained = 0, PreferredSize = 1 };

class ContentSizeFitter : public LayoutPart {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

class LayoutElement : public LayoutPart {
public:
    bool ignoreLayout = false;
    // Negative: not overridden.
    float preferredWidth() const { return preferred_.x; }
    float preferredHeight() const { return preferred_.y; }
    void setPreferredSize(Vec2 s) { preferred_ = {keptLayoutValue(s.x), keptLayoutValue(s.y)}; }

private:
    Vec2 preferred_{-1, -1};
};

}  // namespace hm
