// Registers the channel SDK bridge's component type (myChannelSDK) for UI templates and scenes.
#pragma once

namespace hm {
class ComponentRegistry;
void registerSdkComponentTypes(ComponentRegistry& registry);
}  // namespace hm
