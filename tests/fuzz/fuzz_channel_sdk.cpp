// Fuzz target: what comes from outside into the channel SDK: the simulated channel's scenario
// file, and the user and error records a channel sends with its outcomes.
#include <cstdint>
#include <string_view>

#include "sdk/channel/channel_records.h"
#include "sdk/channel/channel_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto s = hm::parseChannelScenario(text);
        if (s.logins.empty()) __builtin_trap();  // a scenario always answers a login
    } catch (const hm::ChannelScenarioError&) {
    }
    if (auto u = hm::decodeUserInfo(text)) {
        auto again = hm::decodeUserInfo(hm::encodeUserInfo(*u));
        if (!again || again->token != u->token || again->uid != u->uid) __builtin_trap();
    }
    if (auto e = hm::decodeErrorInfo(text)) hm::encodeErrorInfo(*e);
    return 0;
}
