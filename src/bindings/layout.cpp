// The layout components for the script module, twin of managed/HostApi/Layout.cs: layout groups
// (padding, alignment, spacing, child size control, grid cells and constraint), the content-size
// fitter, the layout element, and laying out a subtree at once.
#include <mono/metadata/object.h>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "platform/scene/node.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/layout_pass.h"

namespace hm {

using bindings::bind;
using bindings::componentOrRaise;

namespace {

// Checks a number from script before it is cast to an enum or used to pick a field; last is itself
// allowed. For example, 3 with a last of 2 raises "a child alignment is from 0 to 2, not 3". The
// caller must still stop on false, since the cast would otherwise go ahead with the bad number.
bool validChoice(std::int32_t v, std::int32_t last, const char* what) {
    if (v >= 0 && v <= last) return true;
    raiseIntoScript("ArgumentException",
                    std::string(what) + " is from 0 to " + std::to_string(last) + ", not " + std::to_string(v));
    return false;
}
bool validAxis(std::int32_t axis) { return validChoice(axis, 1, "an axis"); }

// The result is written through out even when the component is missing, so the script's struct
// holds a default Padding, not leftover data. The struct crosses by pointer, so its field layout
// must agree with the managed one.
void LayoutGroup_GetPadding(std::int64_t h, Padding* out) {
    auto* g = componentOrRaise<LayoutGroup>(h, "layout group");
    *out = g ? g->padding() : Padding{};
}
void LayoutGroup_SetPadding(std::int64_t h, const Padding* p) {
    if (auto* g = componentOrRaise<LayoutGroup>(h, "layout group")) g->setPadding(*p);
}
std::int32_t LayoutGroup_GetAlign(std::int64_t h, std::int32_t axis) {
    auto* g = componentOrRaise<LayoutGroup>(h, "layout group");
    // The component is tested first, so a missing one raises only its own error and the axis is
    // not looked at. The 0 returned is a placeholder beside the raised error.
    if (!g || !validAxis(axis)) return 0;
    return axis == 0 ? static_cast<std::int32_t>(g->alignX()) : static_cast<std::int32_t>(g->alignY());
}
void LayoutGroup_SetAlign(std::int64_t h, std::int32_t axis, std::int32_t v) {
    auto* g = componentOrRaise<LayoutGroup>(h, "layout group");
    // All three checks come before any change, so a rejected call leaves the group as it was.
    if (!g || !validAxis(axis) || !validChoice(v, 2, "a child alignment")) return;
    // The group takes both alignments in one call, so the axis not being set is read back and
    // passed along. Axis 1 with value 2 keeps alignX and changes only the vertical alignment.
    if (axis == 0)
        g->setChildAlignment(static_cast<HorizontalAlign>(v), g->alignY());
    else
        g->setChildAlignment(g->alignX(), static_cast<VerticalAlign>(v));
}

float LineLayoutGroup_GetSpacing(std::int64_t h) {
    auto* g = componentOrRaise<LineLayoutGroup>(h, "layout group");
    return g ? g->spacing() : 0;
}
void LineLayoutGroup_SetSpacing(std::int64_t h, float v) {
    if (auto* g = componentOrRaise<LineLayoutGroup>(h, "layout group")) g->setSpacing(v);
}
// Gives the getter and setter one shared numbering of the four flags. The pointer leads into the
// group itself, so use it at once and don't keep it beyond the group's life. It is null for an
// unknown number, after the error is raised.
bool* flagOf(LineLayoutGroup& g, std::int32_t which) {
    switch (which) {
        case 0: return &g.controlWidth;
        case 1: return &g.controlHeight;
        case 2: return &g.expandWidth;
        case 3: return &g.expandHeight;
    }
    // Only numbers outside 0 to 3 get here, so this check is bound to fail; it is called for the
    // error it raises.
    validChoice(which, 3, "a layout group's size control");
    return nullptr;
}
MonoBoolean LineLayoutGroup_GetFlag(std::int64_t h, std::int32_t which) {
    auto* g = componentOrRaise<LineLayoutGroup>(h, "layout group");
    // A null f covers both a missing group and an unknown flag. Either has already raised its
    // error, so the answer is simply false.
    bool* f = g ? flagOf(*g, which) : nullptr;
    return f && *f;
}
void LineLayoutGroup_SetFlag(std::int64_t h, std::int32_t which, MonoBoolean on) {
    auto* g = componentOrRaise<LineLayoutGroup>(h, "layout group");
    if (bool* f = g ? flagOf(*g, which) : nullptr) *f = on;
}

void GridLayoutGroup_GetCellSize(std::int64_t h, Vec2* out) {
    auto* g = componentOrRaise<GridLayoutGroup>(h, "grid layout group");
    *out = g ? g->cellSize() : Vec2{};
}
void GridLayoutGroup_SetCellSize(std::int64_t h, const Vec2* v) {
    if (auto* g = componentOrRaise<GridLayoutGroup>(h, "grid layout group")) g->setCellSize(*v);
}
// A grid's spacing is a Vec2, while a line group's is a single float, so the two have separate
// calls.
void GridLayoutGroup_GetGridSpacing(std::int64_t h, Vec2* out) {
    auto* g = componentOrRaise<GridLayoutGroup>(h, "grid layout group");
    *out = g ? g->spacing() : Vec2{};
}
void GridLayoutGroup_SetGridSpacing(std::int64_t h, const Vec2* v) {
    if (auto* g = componentOrRaise<GridLayoutGroup>(h, "grid layout group")) g->setSpacing(*v);
}
std::int32_t GridLayoutGroup_GetConstraint(std::int64_t h) {
    auto* g = componentOrRaise<GridLayoutGroup>(h, "grid layout group");
    return g ? static_cast<std::int32_t>(g->constraint()) : 0;
}
std::int32_t GridLayoutGroup_GetConstraintCount(std::int64_t h) {
    auto* g = componentOrRaise<GridLayoutGroup>(h, "grid layout group");
    // The fallback is 1, the lowest count GridLayoutGroup_SetConstraint accepts, so a script
    // writing it back does not trip that check.
    return g ? g->constraintCount() : 1;
}
void GridLayoutGroup_SetConstraint(std::int64_t h, std::int32_t c, std::int32_t count) {
    auto* g = componentOrRaise<GridLayoutGroup>(h, "grid layout group");
    if (!g || !validChoice(c, 2, "a grid constraint")) return;
    // The count is checked whatever the constraint is, so a script must pass at least 1 with each
    // kind. A constraint of 1 with a count of 0 raises an error and changes neither value.
    if (count < 1) {
        raiseIntoScript("ArgumentException", "a grid's constraint count is at least 1, not " + std::to_string(count));
        return;
    }
    g->setConstraint(static_cast<GridConstraint>(c), count);
}

std::int32_t ContentSizeFitter_GetFit(std::int64_t h, std::int32_t axis) {
    auto* f = componentOrRaise<ContentSizeFitter>(h, "content-size fitter");
    if (!f || !validAxis(axis)) return 0;
    return static_cast<std::int32_t>(axis == 0 ? f->horizontalFit : f->verticalFit);
}
void ContentSizeFitter_SetFit(std::int64_t h, std::int32_t axis, std::int32_t mode) {
    auto* f = componentOrRaise<ContentSizeFitter>(h, "content-size fitter");
    // The tests stop at the first failure, so the script sees one error for the first thing wrong:
    // component, then axis, then mode. The cast below relies on mode being 0 or 1.
    if (!f || !validAxis(axis) || !validChoice(mode, 1, "a fit mode")) return;
    (axis == 0 ? f->horizontalFit : f->verticalFit) = static_cast<FitMode>(mode);
}

MonoBoolean LayoutElement_GetIgnore(std::int64_t h) {
    auto* e = componentOrRaise<LayoutElement>(h, "layout element");
    return e && e->ignoreLayout;
}
void LayoutElement_SetIgnore(std::int64_t h, MonoBoolean on) {
    if (auto* e = componentOrRaise<LayoutElement>(h, "layout element")) e->ignoreLayout = on;
}
// A missing element reports -1 for both sizes, which can't be confused with a preferred size of
// zero.
void LayoutElement_GetPreferred(std::int64_t h, Vec2* out) {
    auto* e = componentOrRaise<LayoutElement>(h, "layout element");
    *out = e ? Vec2{e->preferredWidth(), e->preferredHeight()} : Vec2{-1, -1};
}
// Width and height are set together, so a script changing only one has to pass the current value
// of the other.
void LayoutElement_SetPreferred(std::int64_t h, const Vec2* v) {
    if (auto* e = componentOrRaise<LayoutElement>(h, "layout element")) e->setPreferredSize(*v);
}

// The layout runs within this call, on the given node's subtree, so the script can read the
// results right after it.
void Layout_ApplyNow(std::int64_t node) {
    if (Node* n = bindings::nodeOrRaise(node)) layoutSubtree(*n);
}
void Layout_PreferredOf(std::int64_t node, Vec2* out) {
    Node* n = bindings::nodeOrRaise(node);
    *out = n ? preferredSizeOf(*n) : Vec2{};
}

}  // namespace

// Each string must match the name the managed side declares, and the parameters must agree in
// order and width, because the runtime passes them straight to these functions. Add a new accessor
// here and in the managed twin together.
void installLayoutBindings() {
    bind<LayoutGroup_GetPadding>("LayoutGroup::GetPadding");
    bind<LayoutGroup_SetPadding>("LayoutGroup::SetPadding");
    bind<LayoutGroup_GetAlign>("LayoutGroup::GetAlign");
    bind<LayoutGroup_SetAlign>("LayoutGroup::SetAlign");
    bind<LineLayoutGroup_GetSpacing>("LineLayoutGroup::GetSpacing");
    bind<LineLayoutGroup_SetSpacing>("LineLayoutGroup::SetSpacing");
    bind<LineLayoutGroup_GetFlag>("LineLayoutGroup::GetFlag");
    bind<LineLayoutGroup_SetFlag>("LineLayoutGroup::SetFlag");
    bind<GridLayoutGroup_GetCellSize>("GridLayoutGroup::GetCellSize");
    bind<GridLayoutGroup_SetCellSize>("GridLayoutGroup::SetCellSize");
    bind<GridLayoutGroup_GetGridSpacing>("GridLayoutGroup::GetGridSpacing");
    bind<GridLayoutGroup_SetGridSpacing>("GridLayoutGroup::SetGridSpacing");
    bind<GridLayoutGroup_GetConstraint>("GridLayoutGroup::GetConstraint");
    bind<GridLayoutGroup_GetConstraintCount>("GridLayoutGroup::GetConstraintCount");
    bind<GridLayoutGroup_SetConstraint>("GridLayoutGroup::SetConstraint");
    bind<ContentSizeFitter_GetFit>("ContentSizeFitter::GetFit");
    bind<ContentSizeFitter_SetFit>("ContentSizeFitter::SetFit");
    bind<LayoutElement_GetIgnore>("LayoutElement::GetIgnore");
    bind<LayoutElement_SetIgnore>("LayoutElement::SetIgnore");
    bind<LayoutElement_GetPreferred>("LayoutElement::GetPreferred");
    bind<LayoutElement_SetPreferred>("LayoutElement::SetPreferred");
    bind<Layout_ApplyNow>("Layout::ApplyNow");
    bind<Layout_PreferredOf>("Layout::PreferredOf");
}

}  // namespace hm
