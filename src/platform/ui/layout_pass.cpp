/*
 * Turns a node tree into a flat list of entries and sizes and positions nodes from it, one axis at
 * a time. Pass::collect writes parents before their children, so run can walk the list backwards
 * to have child sizes ready before their group needs them, and forwards to settle a group's own
 * size before its children are placed. The height sweep reads widths that the width sweep stored
 * in the nodes, so the axes cannot be swapped. layoutScene and layoutSubtree work in buffers kept
 * per thread, while preferredSizeOf measures in vectors of its own and changes no node.
 */
#include "platform/ui/layout_pass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"

namespace hm {

// NaN needs its own test: every comparison with it is false, so clamp alone would let it through.
// Infinities do clamp to the nearest limit.
float keptLayoutValue(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kMaxLayoutExtent, kMaxLayoutExtent); }
Padding keptPadding(Padding p) {
    return {keptLayoutValue(p.left), keptLayoutValue(p.right), keptLayoutValue(p.top), keptLayoutValue(p.bottom)};
}
void GridLayoutGroup::setConstraint(GridConstraint c, int count) {
    auto v = static_cast<std::int32_t>(c);
    // An enum can carry a number outside its named values, so anything but 0 to 2 falls back to
    // Flexible.
    constraint_ = v < 0 || v > 2 ? GridConstraint::Flexible : c;
    // At least 1, because gridShape divides by the count. The upper limit equals the one gridShape
    // puts on cells, so their sum there fits an int.
    count_ = std::clamp(count, 1, 1 << 20);
}

namespace {

// The pointers are borrowed from the scene and hold only for the pass that collected them; collect
// clears the list before it fills it again.
struct Entry {
    Node* node;
    int parent;  // the entry of the group that places this node, or -1
    LayoutGroup* group = nullptr;
    LineLayoutGroup* line = nullptr;
    GridLayoutGroup* grid = nullptr;
    ContentSizeFitter* fitter = nullptr;
    LayoutElement* element = nullptr;
    Text* text = nullptr;
    float preferred = 0;  // on the axis being laid out
    // The group's slice of the shared children list, whose items are entry indices rather than
    // pointers.
    std::uint32_t childStart = 0, childCount = 0;
};

float& along(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float along(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Halves the alignment's number, so 0, 1 and 2 give 0, 0.5 and 1: the share of the spare room that
// goes before the content, counted from the left or from the top.
float alignFraction(const LayoutGroup& g, int axis) {
    return axis == 0 ? static_cast<float>(g.alignX()) * 0.5f : static_cast<float>(g.alignY()) * 0.5f;
}

// Columns and rows of a grid with n children in a rectangle of the given inner width.
void gridShape(const GridLayoutGroup& g, std::size_t n, float innerWidth, bool preferring, int& cols, int& rows) {
    const int count = g.constraintCount();
    const int cells = static_cast<int>(std::min<std::size_t>(n, 1 << 20));
    if (g.constraint() == GridConstraint::FixedColumnCount) {
        cols = count;
    } else if (g.constraint() == GridConstraint::FixedRowCount) {
        rows = count;
        // Rounds up: 7 cells in 3 rows give (7 + 2) / 3 = 3 columns.
        cols = std::max(1, (cells + count - 1) / count);
    } else if (preferring) {
        // While the preferred width is sought there is no width to fill yet, so the grid aims at a
        // square: 5 cells give 3 columns, and then 2 rows.
        cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells)))));
    } else {
        float step = g.cellSize().x + g.spacing().x;
        // One gap is added to the width because the last column has none after it: cells of 100
        // with gaps of 10 in 320 give 330 / 110 = 3. The small extra keeps rounding from losing a
        // column that fits exactly. A step of zero or less cannot be divided by, so all cells
        // share one row.
        cols = step > 0 ? std::max(1, static_cast<int>(std::floor((innerWidth + g.spacing().x + 1e-3f) / step))) : cells;
        cols = std::max(1, cols);
    }
    if (g.constraint() != GridConstraint::FixedRowCount) rows = std::max(1, (cells + cols - 1) / cols);
}

class Pass {
public:
    explicit Pass(std::vector<Entry>& entries, std::vector<std::uint32_t>& children)
        : e_(entries), children_(children) {}

    // Walks the tree depth first with an explicit stack, so deep trees do not use up the call
    // stack. Inactive or dead children are left out along with everything below them.
    void collect(Node& top) {
        e_.clear();
        children_.clear();
        struct Level {
            Node* node;
            int entry;  // this node's entry when it has a group, else -1
            std::size_t next;
        };
        std::vector<Level> levels;
        auto enter = [&](Node& n, int placedBy) {
            Entry en{&n, placedBy};
            // A node placed by a group needs an entry even with no layout part of its own. The top
            // gets one too, so that it is entry 0, which preferredSizeOf counts on.
            bool relevant = placedBy >= 0 || &n == &top;
            for (auto& c : n.components()) {
                if (!c->alive()) continue;
                Component* raw = c.get();
                if (auto* part = dynamic_cast<LayoutPart*>(raw)) {
                    relevant = true;
                    if (auto* g = dynamic_cast<LayoutGroup*>(part)) {
                        // The first live component of each sort wins; later ones on the same node
                        // have no effect.
                        if (!en.group) {
                            en.group = g;
                            en.line = dynamic_cast<LineLayoutGroup*>(g);
                            en.grid = dynamic_cast<GridLayoutGroup*>(g);
                        }
                    } else if (auto* f = dynamic_cast<ContentSizeFitter*>(part)) {
                        if (!en.fitter) en.fitter = f;
                    } else if (auto* el = dynamic_cast<LayoutElement*>(part)) {
                        if (!en.element) en.element = el;
                    }
                } else if (!en.text) {
                    if (auto* t = dynamic_cast<Text*>(raw)) en.text = t;
                }
            }
            // Only the tie to the parent's group is cut. The entry stays, so the node's own group
            // and fitter still work.
            if (en.element && en.element->ignoreLayout) en.parent = -1;
            int index = -1;
            if (relevant) {
                index = static_cast<int>(e_.size());
                e_.push_back(en);
            }
            // A node without a group hands down -1, so a group places its direct children but not
            // those beneath a plain child.
            levels.push_back({&n, index >= 0 && en.group ? index : -1, 0});
        };
        enter(top, -1);
        while (!levels.empty()) {
            Level& l = levels.back();
            if (l.next >= l.node->childCount()) {
                levels.pop_back();
                continue;
            }
            // The index moves on before enter is called, since enter pushes to the stack and may
            // move it, leaving l dangling.
            Node* c = l.node->child(l.next++);
            if (!c->alive() || !c->activeSelf()) continue;
            enter(*c, l.entry);
        }
        // The children of each group, in their order.
        std::vector<std::uint32_t> counts(e_.size(), 0);
        for (auto& en : e_)
            if (en.parent >= 0) ++counts[static_cast<std::size_t>(en.parent)];
        // Lays the children lists end to end. If entry 0 has children 1 and 4, and entry 1 has 2
        // and 3, the starts are 0 and 2 and the list reads 1, 4, 2, 3. The counts then serve as
        // write positions, and going through the entries in order keeps siblings in order.
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < e_.size(); ++i) {
            e_[i].childStart = at;
            at += counts[i];
            counts[i] = e_[i].childStart;
        }
        children_.resize(at);
        for (std::size_t i = 0; i < e_.size(); ++i)
            if (e_[i].parent >= 0) children_[counts[static_cast<std::size_t>(e_[i].parent)]++] = static_cast<std::uint32_t>(i);
        for (auto& en : e_)
            if (en.group) en.childCount = 0;
        for (auto& en : e_)
            if (en.parent >= 0) ++e_[static_cast<std::size_t>(en.parent)].childCount;
    }

    std::size_t run() {
        std::size_t placed = 0;
        for (int axis = 0; axis < 2; ++axis) {
            // Backwards, so each child's preferred size is known, and its fitter applied, before
            // its group adds it up.
            for (std::size_t i = e_.size(); i-- > 0;) {
                Entry& en = e_[i];
                float content = 0;
                bool hasContent = contentPreferred(en, axis, content);
                if (en.fitter && hasContent &&
                    (axis == 0 ? en.fitter->horizontalFit : en.fitter->verticalFit) == FitMode::PreferredSize) {
                    Vec2 s = en.node->size();
                    // Negative padding or spacing can bring the content below zero, which is no
                    // size for a node.
                    along(s, axis) = std::max(0.0f, content);
                    en.node->setSize(s);
                }
                // Read after the fitter, so a fitted size is the one seen.
                float own = along(en.node->size(), axis);
                // A negative value means no override; zero is a real one and wins over content.
                float override_ = en.element ? along(Vec2{en.element->preferredWidth(), en.element->preferredHeight()}, axis) : -1;
                en.preferred = override_ >= 0 ? override_ : hasContent ? content : own;
            }
            // Forwards, so an outer group has set an inner group's size before the inner one
            // divides it among its children. Children are counted on the width sweep only, so one
            // placed on both axes counts once.
            for (auto& en : e_)
                if (en.group && en.childCount > 0) placed += arrange(en, axis) * (axis == 0);
        }
        return placed;
    }

    float preferredOf(std::size_t index, int axis) {
        run1(axis);
        return e_[index].preferred;
    }

private:
    // The measuring half of run, without fitters or placing. No node's size changes, so heights
    // are measured against the widths nodes have now.
    void run1(int axis) {
        for (std::size_t i = e_.size(); i-- > 0;) {
            Entry& en = e_[i];
            float content = 0;
            bool has = contentPreferred(en, axis, content);
            float override_ = en.element ? along(Vec2{en.element->preferredWidth(), en.element->preferredHeight()}, axis) : -1;
            en.preferred = override_ >= 0 ? override_ : has ? content : along(en.node->size(), axis);
        }
    }

    // The size the node's content needs on the axis: its group's, or its text's.
    bool contentPreferred(const Entry& en, int axis, float& out) {
        // A group takes precedence over a text on the same node.
        if (en.group) {
            out = groupPreferred(en, axis);
            return true;
        }
        if (en.text) {
            Vec2 size = en.node->size();
            const TextStyle& s = en.text->style();
            // The node's width is passed only for the height of wrapped text; by then the width
            // sweep has settled it. In other cases 0 is passed.
            out = along(preferredTextSize(en.text->text(), s, size.y, axis == 1 && s.wrap ? size.x : 0, textMeasure()), axis);
            return true;
        }
        return false;
    }

    // A child whose size the group does not control counts with the size it has, whatever it
    // prefers.
    float childSize(const Entry& child, int axis, bool controlled) const {
        return controlled ? child.preferred : along(child.node->size(), axis);
    }

    float groupPreferred(const Entry& en, int axis) {
        Padding p = en.group->padding();
        float pad = axis == 0 ? p.left + p.right : p.top + p.bottom;
        std::size_t n = en.childCount;
        if (en.grid) {
            int cols = 1, rows = 1;
            Vec2 inner = en.node->size();
            // Width is asked for with the square guess, height with the columns that fit the width
            // the node has by then.
            gridShape(*en.grid, n, inner.x - p.left - p.right, axis == 0, cols, rows);
            int cells = axis == 0 ? cols : rows;
            // gridShape never returns less than one column or row, so an empty grid has to be
            // caught here or it would ask for a cell.
            if (n == 0) return pad;
            return pad + static_cast<float>(cells) * along(en.grid->cellSize(), axis) +
                   static_cast<float>(cells - 1) * along(en.grid->spacing(), axis);
        }
        const LineLayoutGroup& g = *en.line;
        // True when the axis is the one the children line up on: height for a vertical group,
        // width for a horizontal one.
        const bool main = (axis == 1) == g.vertical();
        const bool control = axis == 0 ? g.controlWidth : g.controlHeight;
        float total = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            float s = childSize(e_[children_[en.childStart + k]], axis, control);
            // Sizes add up along the line, and the largest counts across it. Heights 20 and 30
            // with spacing 5 and padding 4 + 4 make 63 in a vertical group.
            total = main ? total + s : std::max(total, s);
        }
        if (main && n > 1) total += g.spacing() * static_cast<float>(n - 1);
        return pad + total;
    }

    // Places the group's children on the axis; returns how many.
    std::size_t arrange(Entry& en, int axis) {
        Node& parent = *en.node;
        Padding p = en.group->padding();
        const float start = axis == 0 ? p.left : p.top;
        const float inner = along(parent.size(), axis) - start - (axis == 0 ? p.right : p.bottom);
        const float frac = alignFraction(*en.group, axis);
        const std::size_t n = en.childCount;
        // Offsets run from the parent's left or top edge, while positions are relative to its
        // pivot with y upwards. In a parent 200 wide with pivot 0.5 the left edge is -100, so
        // offset 10 puts a child 50 wide with pivot 0.5 at -90 + 25 = -65.
        auto place = [&](Entry& child, float offset, float size, bool sized) {
            Node& c = *child.node;
            Vec2 s = c.size();
            if (sized) along(s, axis) = std::max(0.0f, size), c.setSize(s);
            Vec3 pos = c.localPosition();
            Vec2 pivot = c.pivot();
            if (axis == 0) {
                float left = -parent.pivot().x * parent.size().x + offset;
                pos.x = left + pivot.x * s.x;
            } else {
                float top = (1 - parent.pivot().y) * parent.size().y - offset;
                pos.y = top - (1 - pivot.y) * s.y;
            }
            c.setLocalPosition(pos);
        };
        if (en.grid) {
            const GridLayoutGroup& g = *en.grid;
            int cols = 1, rows = 1;
            gridShape(g, n, parent.size().x - p.left - p.right, false, cols, rows);
            const float cell = along(g.cellSize(), axis), gap = along(g.spacing(), axis);
            // Columns left empty do not count, so a short single row is aligned by what it holds:
            // 2 cells of 100 with gap 10, centred in 430, start 110 in.
            const int used = axis == 0 ? std::min<int>(cols, static_cast<int>(n)) : rows;
            const float block = static_cast<float>(used) * cell + static_cast<float>(std::max(0, used - 1)) * gap;
            const float offset = start + (inner - block) * frac;
            for (std::uint32_t k = 0; k < n; ++k) {
                // Cells fill row by row under every constraint: with 3 columns, child 5 lands in
                // column 2 of row 1.
                int index = axis == 0 ? static_cast<int>(k % static_cast<std::uint32_t>(cols))
                                      : static_cast<int>(k / static_cast<std::uint32_t>(cols));
                place(e_[children_[en.childStart + k]], offset + static_cast<float>(index) * (cell + gap), cell, true);
            }
            return n;
        }
        const LineLayoutGroup& g = *en.line;
        const bool main = (axis == 1) == g.vertical();
        const bool control = axis == 0 ? g.controlWidth : g.controlHeight;
        const bool expand = axis == 0 ? g.expandWidth : g.expandHeight;
        if (!main) {
            for (std::uint32_t k = 0; k < n; ++k) {
                Entry& child = e_[children_[en.childStart + k]];
                // Across the line, a controlled child fills the inner size if the group expands,
                // else gets its preferred size. An uncontrolled one is only moved.
                float s = control ? (expand ? inner : child.preferred) : along(child.node->size(), axis);
                place(child, start + (inner - s) * frac, s, control);
            }
            return n;
        }
        // Needs at least one child, since n is unsigned and n - 1 would wrap at zero; run skips
        // groups that have none.
        float total = g.spacing() * static_cast<float>(n - 1);
        for (std::uint32_t k = 0; k < n; ++k) total += childSize(e_[children_[en.childStart + k]], axis, control);
        // Spare room is split evenly: three children of 60 with spacing 10 in 290 leave 90, so 30
        // each. Controlled children grow to 90; uncontrolled ones stay at 60 and, if centred, move
        // 15 into their share. When the children overflow nothing shrinks, and the negative
        // remainder shifts the start by the alignment.
        const float extra = expand && inner > total ? (inner - total) / static_cast<float>(n) : 0;
        const float used = total + extra * static_cast<float>(n);
        float at = start + (inner - used) * frac;
        for (std::uint32_t k = 0; k < n; ++k) {
            Entry& child = e_[children_[en.childStart + k]];
            float s = childSize(child, axis, control);
            if (control) {
                place(child, at, s + extra, true);
            } else {
                place(child, at + extra * frac, s, false);  // spread out: aligned within its share
            }
            at += s + extra + g.spacing();
        }
        return n;
    }

    // Both vectors belong to the caller and must outlive the pass.
    std::vector<Entry>& e_;
    std::vector<std::uint32_t>& children_;
};

// Kept from frame to frame, so that a pass allocates nothing once the scene has settled.
struct Buffers {
    std::vector<Entry> entries;
    std::vector<std::uint32_t> children;
};
Buffers& buffers() {
    // One set per thread, shared by every layoutSubtree call on it; each call's collect wipes what
    // the last one left.
    static thread_local Buffers b;
    return b;
}

}  // namespace

std::size_t layoutSubtree(Node& top) {
    if (!top.alive() || !top.activeSelf()) return 0;
    Buffers& b = buffers();
    Pass pass(b.entries, b.children);
    pass.collect(top);
    return pass.run();
}

std::size_t layoutScene(Scene& scene) {
    // With no group, fitter or layout element anywhere, nothing would be placed: the frame does
    // not pay for a walk of every node.
    if (!LayoutPart::anyInBeing()) return 0;
    std::size_t placed = 0;
    // A copy: nothing is created or destroyed here, but the roots are walked by index for safety.
    for (std::size_t i = 0; i < scene.roots().size(); ++i) placed += layoutSubtree(*scene.roots()[i]);
    return placed;
}

Vec2 preferredSizeOf(Node& node) {
    // Local vectors rather than the shared buffers, so a call cannot overwrite the entries of a
    // layout under way on the same thread.
    std::vector<Entry> entries;
    std::vector<std::uint32_t> children;
    Pass pass(entries, children);
    pass.collect(node);
    if (entries.empty() || entries[0].node != &node) return node.size();
    return {pass.preferredOf(0, 0), pass.preferredOf(0, 1)};
}

}  // namespace hm
