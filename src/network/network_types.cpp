/*
 * Ties the type names "Network" and "ResManage" to their classes in the given registry.
 */
#include "network/network_types.h"

#include "network/network.h"
#include "network/res_manage.h"
#include "platform/resources/component_registry.h"

namespace hm {

void registerNetworkComponentTypes(ComponentRegistry& r) {
    r.add<Network>("Network");
    r.add<ResManage>("ResManage");
}

}  // namespace hm
