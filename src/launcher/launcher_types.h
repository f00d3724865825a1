// Registers the launcher's component types (AppStart) for UI templates and scenes.
#pragma once

namespace hm {
class ComponentRegistry;
void registerLauncherComponentTypes(ComponentRegistry& registry);
}  // namespace hm
