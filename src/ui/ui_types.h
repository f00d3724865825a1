// Registers the UI component families (press feedback, team slot drag-and-drop, gray-out,
// timed actions and the screen transition) as component types that templates may name.
#pragma once

namespace hm {
class ComponentRegistry;
void registerUiComponentTypes(ComponentRegistry& registry);
}  // namespace hm
