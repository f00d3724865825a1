// The records that cross between the channel SDK and the game: the error record, the user
// record and the role record (its 18 fields in the channel's order). The channel's outcomes carry
// the first two as the text argument of a message to the listener's node (a JSON object of
// strings); decoding here is the one place where what the channel sends is read.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

struct ChannelErrorInfo {
    std::string errMsg;
};

struct ChannelUserInfo {
    std::string uid;
    std::string userName;
    std::string token;  // a secret: never logged or shown
    std::string errMsg;
};

// Filled by the script module and handed to the channel unchanged.
struct ChannelRoleData {
    std::string serverName;
    std::string serverID;
    std::string gameRoleName;
    std::string gameRoleID;
    std::string gameRoleBalance;
    std::string vipLevel;
    std::string gameRoleLevel;
    std::string partyName;
    std::string roleCreateTime;
    std::string fightPower;
    std::string profession;
    std::string gameRoleGender;
    std::string gameRolePower;
    std::string partyId;
    std::string professionId;
    std::string partyRoleId;
    std::string partyRoleName;
    std::string friendlist;

    static constexpr std::size_t kFieldCount = 18;
    static const std::array<const char*, kFieldCount> kFieldNames;
    // The fields in order, for code that goes through all of them.
    std::array<std::string*, kFieldCount> fields();
    std::array<const std::string*, kFieldCount> fields() const;
};

std::string encodeErrorInfo(const ChannelErrorInfo& info);
std::string encodeUserInfo(const ChannelUserInfo& info);
// None when the text is not a JSON object or a known field is not a string; missing fields
// read as "" and unknown ones are ignored (a newer channel may send more).
std::optional<ChannelErrorInfo> decodeErrorInfo(std::string_view text);
std::optional<ChannelUserInfo> decodeUserInfo(std::string_view text);

}  // namespace hm
