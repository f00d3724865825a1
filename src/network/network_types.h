// Registers the network subsystem's component types (Network, ResManage) for scenes.
#pragma once

namespace hm {
class ComponentRegistry;
void registerNetworkComponentTypes(ComponentRegistry& registry);
}  // namespace hm
