// The call bindings of the host members that the script module reaches, one family per file of
// this folder, each the twin of managed/HostApi/<Family>.cs. useCallBindings hands the installer
// to the script host, which runs it once as the runtime starts; the executable and the tests call
// it at start-up.
#pragma once

namespace hm {

void installCallBindings();
void useCallBindings();

// One per family, in the order installCallBindings makes them.
void installHostObjectBindings();
void installComponentBindings();
void installNodeBindings();
void installNodePlacementBindings();
void installRectPlacementBindings();
void installMathBindings();
void installBehaviourBindings();
void installServiceBindings();
void installListBindings();
void installJsonMapperBindings();
void installTransferBindings();
void installUiElementBindings();
void installUiControlBindings();
void installUiComponentBindings();
void installUiEventBindings();
void installAudioBindings();
void installBundleBindings();
void installLauncherBindings();
void installNetworkApiBindings();
void installJsonObjectBindings();
void installChannelSdkBindings();
void installFailureBindings();
void installAsyncBindings();
void installTextStylingBindings();
void installLayoutBindings();
void installMotionBindings();
void installScreenBindings();
void installRecyclingListBindings();

}  // namespace hm
