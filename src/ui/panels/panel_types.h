// Registers the launcher panels (WaitUI, InfoWaitUI, ExtractResInfoUI, PromptUI) as component
// types that UI templates may name.
#pragma once

namespace hm {
class ComponentRegistry;
void registerPanelComponentTypes(ComponentRegistry& registry);
}  // namespace hm
