/*
 * Turns the fields of a UI template into the settings of texts and layout components.
 * registerLayoutComponentTypes gives the registry a factory and a field reader for each layout
 * type, and Resources::build later runs that reader on a component already attached to its node.
 * The readers share choice for fields that hold one of a few words, readGroup for what the groups
 * have in common and readLine for the two line groups. An absent field yields either a constant or
 * the component's present value.
 */
#include "platform/resources/layout_fields.h"

#include <cmath>
#include <optional>

#include "platform/resources/component_registry.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/text.h"

namespace hm {

namespace {

// An absent key is settled here and never reaches parse, so only a word that is really in the
// template can be refused.
template <class E>
E choice(TemplateFields& f, const std::string& key, E fallback, std::optional<E> (*parse)(std::string_view),
         const char* allowed) {
    if (!f.has(key)) {
        (void)f.text(key, "");
        return fallback;
    }
    std::string name = f.text(key, "");
    std::optional<E> v = parse(name);
    // fail must not return: the next line dereferences v, which is empty here.
    if (!v) f.fail(key, std::string("must be one of ") + allowed);
    return *v;
}

std::optional<FitMode> parseFit(std::string_view n) {
    if (n == "unconstrained") return FitMode::Unconstrained;
    if (n == "preferred") return FitMode::PreferredSize;
    return std::nullopt;
}
std::optional<GridConstraint> parseConstraint(std::string_view n) {
    if (n == "flexible") return GridConstraint::Flexible;
    if (n == "columns") return GridConstraint::FixedColumnCount;
    if (n == "rows") return GridConstraint::FixedRowCount;
    return std::nullopt;
}

// C++ does not fix which of the two choice arguments is evaluated first, so with both words wrong
// either may be the one reported.
void readGroup(LayoutGroup& g, TemplateFields& f) {
    auto pad = f.quad("padding", {0, 0, 0, 0}, "left, right, top, bottom");
    g.setPadding({pad[0], pad[1], pad[2], pad[3]});
    g.setChildAlignment(choice(f, "childAlignX", g.alignX(), parseHorizontalAlign, "\"left\", \"center\", \"right\""),
                        choice(f, "childAlignY", g.alignY(), parseVerticalAlign, "\"top\", \"middle\", \"bottom\""));
}

// These defaults are constants, not the group's present values, so a template that omits a flag
// switches it off.
void readLine(LineLayoutGroup& g, TemplateFields& f) {
    readGroup(g, f);
    g.setSpacing(f.number("spacing", 0));
    g.controlWidth = f.flag("controlWidth", false);
    g.controlHeight = f.flag("controlHeight", false);
    g.expandWidth = f.flag("expandWidth", false);
    g.expandHeight = f.flag("expandHeight", false);
}

}  // namespace

// Works on a copy and sets it once at the end, so a field that throws leaves the text's style as
// it was.
void readTextStyle(Text& t, TemplateFields& f) {
    TextStyle s = t.style();
    s.fontSize = f.number("fontSize", s.fontSize);
    s.horizontal = choice(f, "horizontalAlign", s.horizontal, parseHorizontalAlign, "\"left\", \"center\", \"right\"");
    s.vertical = choice(f, "verticalAlign", s.vertical, parseVerticalAlign, "\"top\", \"middle\", \"bottom\"");
    s.wrap = f.flag("wrap", s.wrap);
    s.overflow = choice(f, "overflow", s.overflow, parseTextOverflow, "\"clip\", \"truncate\", \"shrink\"");
    s.lineSpacing = f.number("lineSpacing", s.lineSpacing);
    s.bold = f.flag("bold", s.bold);
    s.italic = f.flag("italic", s.italic);
    s.outlineColor = f.color("outlineColor", s.outlineColor);
    s.outlineWidth = f.number("outlineWidth", s.outlineWidth);
    s.shadowColor = f.color("shadowColor", s.shadowColor);
    s.shadowOffset = f.vec2("shadowOffset", s.shadowOffset);
    t.setStyle(s);
}

void registerLayoutComponentTypes(ComponentRegistry& r) {
    r.add<HorizontalLayoutGroup>("HorizontalLayoutGroup", [](HorizontalLayoutGroup& g, TemplateFields& f) { readLine(g, f); });
    r.add<VerticalLayoutGroup>("VerticalLayoutGroup", [](VerticalLayoutGroup& g, TemplateFields& f) { readLine(g, f); });
    r.add<GridLayoutGroup>("GridLayoutGroup", [](GridLayoutGroup& g, TemplateFields& f) {
        readGroup(g, f);
        g.setCellSize(f.vec2("cellSize", g.cellSize()));
        g.setSpacing(f.vec2("spacing", g.spacing()));
        GridConstraint c = choice(f, "constraint", g.constraint(), parseConstraint, "\"flexible\", \"columns\", \"rows\"");
        // Checked even when the constraint is "flexible". The negated range test also refuses NaN,
        // and 2.5 fails because its floor is 2. Whole floats up to 1048576 are exact, so the cast
        // to int loses nothing.
        float count = f.number("constraintCount", 1);
        if (!(count >= 1 && count <= 1 << 20) || std::floor(count) != count)
            f.fail("constraintCount", "must be a whole number from 1 to 1048576");
        g.setConstraint(c, static_cast<int>(count));
    });
    r.add<ContentSizeFitter>("ContentSizeFitter", [](ContentSizeFitter& c, TemplateFields& f) {
        c.horizontalFit = choice(f, "horizontalFit", c.horizontalFit, parseFit, "\"unconstrained\", \"preferred\"");
        c.verticalFit = choice(f, "verticalFit", c.verticalFit, parseFit, "\"unconstrained\", \"preferred\"");
    });
    r.add<LayoutElement>("LayoutElement", [](LayoutElement& e, TemplateFields& f) {
        e.ignoreLayout = f.flag("ignoreLayout", false);
        // An absent size is passed on as -1, which keeps it distinct from a size of 0. Braces
        // evaluate left to right, so the width is read first.
        e.setPreferredSize({f.number("preferredWidth", -1), f.number("preferredHeight", -1)});
    });
}

}  // namespace hm
