/*
 * Binds the name "myChannelSDK" to its component class in the given registry.
 */
#include "sdk/sdk_types.h"

#include "platform/resources/component_registry.h"
#include "sdk/my_channel_sdk.h"

namespace hm {

void registerSdkComponentTypes(ComponentRegistry& r) { r.add<myChannelSDK>("myChannelSDK"); }

}  // namespace hm
