// The call bindings of the host members that the script module reaches, one family per file of
// this folder, each the twin of managed/HostApi/<Family>.cs. useCallBindings hands the installer
// to the module loading; the executable and the tests call it at start-up.
#pragma once

namespace hm {

void installCallBindings();
void useCallBindings();

// One per family, in the order installCallBindings makes them.
void installLauncherBindings();
void installSessionBindings();
void installUiComponentBindings();
void installNodePlacementBindings();
void installRectPlacementBindings();
void installUiElementBindings();
void installUiControlBindings();
void installUiEventBindings();
void installAudioBindings();
void installBundleBindings();
void installServiceBindings();
void installChannelSdkBindings();

}  // namespace hm
