/*
 * Ties UI component classes to the names templates use for them. Types with settings also pass a
 * function that copies template fields into the component's members; the others are registered by
 * name alone.
 */
#include "ui/ui_types.h"

#include "platform/resources/component_registry.h"
#include "ui/drag/move_team_item.h"
#include "ui/gray/ui_shader.h"
#include "ui/press/press_feedback.h"
#include "ui/timed/cutover_anima.h"

namespace hm {

void registerUiComponentTypes(ComponentRegistry& r) {
    r.add<BtnDownAnimat>("BtnDownAnimat", [](BtnDownAnimat& c, TemplateFields& f) {
        // The member's present value is passed along with the field name, so no default is
        // repeated here.
        c.doX = f.number("doX", c.doX);
        c.doY = f.number("doY", c.doY);
    });
    r.add<BuildDownAnimat>("BuildDownAnimat", [](BuildDownAnimat& c, TemplateFields& f) {
        c.doX = f.number("doX", c.doX);
        c.doY = f.number("doY", c.doY);
    });
    r.add<ButtonDownAn>("ButtonDownAn", [](ButtonDownAn& c, TemplateFields& f) { c.Down_Image = f.node("Down_Image"); });
    r.add<MoveTeamItem>("MoveTeamItem", [](MoveTeamItem& c, TemplateFields& f) {
        // The cast drops any fraction: 2.9 becomes 2.
        c.order = static_cast<int>(f.number("order", 0));
    });
    r.add<GetShader>("GetShader");
    r.add<CutoverAnima>("CutoverAnima");
    r.add<HeroAnimation>("HeroAnimation");
    r.add<TestComponent>("TestComponent");
}

}  // namespace hm
