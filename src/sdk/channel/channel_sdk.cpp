#include "sdk/channel/channel_sdk.h"

#include <mutex>

#include "sdk/channel/desktop_channel_sdk.h"

namespace hm {

namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<ChannelSdk> sdk;
};

Slot& slot() {
    static Slot s;
    return s;
}

}  // namespace

std::shared_ptr<ChannelSdk> ChannelSdk::shared() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.sdk) s.sdk = std::make_shared<DesktopChannelSdk>();
    return s.sdk;
}

std::shared_ptr<ChannelSdk> ChannelSdk::install(std::shared_ptr<ChannelSdk> sdk) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    // Handed back instead of released here, so the old object's destructor cannot run while the
    // mutex is held.
    auto previous = std::move(s.sdk);
    s.sdk = sdk ? std::move(sdk) : std::make_shared<DesktopChannelSdk>();
    return previous;
}

}  // namespace hm
