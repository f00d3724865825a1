/*
 * Maps the type names that templates carry to panel classes; a string here must match the
 * template's spelling exactly.
 */
#include "ui/panels/panel_types.h"

#include "platform/resources/component_registry.h"
#include "ui/panels/extract_res_info_ui.h"
#include "ui/panels/prompt_ui.h"
#include "ui/panels/wait_ui.h"

namespace hm {

void registerPanelComponentTypes(ComponentRegistry& r) {
    r.add<WaitUI>("WaitUI");
    r.add<InfoWaitUI>("InfoWaitUI");
    r.add<ExtractResInfoUI>("ExtractResInfoUI");
    r.add<PromptUI>("PromptUI");
}

}  // namespace hm
