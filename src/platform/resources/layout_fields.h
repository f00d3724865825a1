// The template fields of a text's style and of the layout components (layout groups, the
// content-size fitter, the layout element): read here, checked as every template field is.
#pragma once

#include "platform/resources/template_fields.h"

namespace hm {

class ComponentRegistry;
class Text;

// "fontSize", "horizontalAlign" ("left", "center", "right"), "verticalAlign" ("top", "middle",
// "bottom"), "wrap", "overflow" ("clip", "truncate", "shrink"), "lineSpacing", "bold", "italic",
// "outlineColor", "outlineWidth", "shadowColor", "shadowOffset".
void readTextStyle(Text& text, TemplateFields& f);

// HorizontalLayoutGroup, VerticalLayoutGroup ("padding" [left, right, top, bottom], "spacing",
// "childAlignX", "childAlignY", "controlWidth", "controlHeight", "expandWidth", "expandHeight"),
// GridLayoutGroup ("padding", "cellSize", "spacing" [x, y], "childAlignX", "childAlignY",
// "constraint" ("flexible", "columns", "rows"), "constraintCount"), ContentSizeFitter
// ("horizontalFit", "verticalFit": "unconstrained" or "preferred") and LayoutElement
// ("ignoreLayout", "preferredWidth", "preferredHeight").
void registerLayoutComponentTypes(ComponentRegistry& registry);

}  // namespace hm
