/*
 * Adds AppStart to the given component registry under the name "AppStart".
 */
#include "launcher/launcher_types.h"

#include "launcher/app_start.h"
#include "platform/resources/component_registry.h"

namespace hm {

void registerLauncherComponentTypes(ComponentRegistry& r) { r.add<AppStart>("AppStart"); }

}  // namespace hm
