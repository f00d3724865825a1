// The scenario that drives the simulated channel: whether it has an exit dialog of its own, its
// channel type and device id, and how it answers initialisation, each login (in turn; the last
// answer repeats), logout, the exit dialog and the role reports, each after a delay in seconds
// of frame time, plus an account switch some seconds after the first successful login.
// Read from a JSON file (hollowmere --channel FILE); parsing it here is the one place where the
// file is read. Error texts name the place in the file, never a value from it (it holds tokens).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/channel/channel_records.h"

namespace hm {

struct ChannelScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ChannelScenario {
    // An answer after a delay: success, or failure with a text.
    struct Answer {
        double delay = 0.1;
        std::optional<std::string> error;
    };
    struct LoginAnswer {
        double delay = 0.3;
        std::optional<std::string> error;  // a failed login; otherwise user is the account
        ChannelUserInfo user;
    };
    struct Switch {
        double after = 30;  // seconds after the first successful login
        ChannelUserInfo user;
    };

    bool exitDialog = true;
    std::int32_t channelType = 1;
    std::string deviceId = "SIM-DEVICE-0001";
    Answer init;
    std::vector<LoginAnswer> logins;  // never empty
    std::optional<Switch> switchAccount;
    Answer logout;
    Answer exit;     // after the exit dialog is confirmed; an error is not allowed here
    Answer reports;  // the three role reports

    static constexpr double kMaxDelay = 3600;
    static constexpr std::size_t kMaxFileSize = 1 << 20;
    static constexpr std::size_t kMaxLogins = 1000;
};

// The built-in scenario: an exit dialog, one account whose token is made afresh for each run.
ChannelScenario defaultChannelScenario();
// Throws ChannelScenarioError.
ChannelScenario parseChannelScenario(std::string_view text);
ChannelScenario loadChannelScenario(const std::string& path);

}  // namespace hm
