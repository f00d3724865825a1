/*
 * Turns the error and user records into one-line JSON text and back, and lists the role record's
 * fields as names and as pointers in matching order. Text that does not parse or does not fit
 * gives an empty optional instead of an exception.
 */
#include "sdk/channel/channel_records.h"

#include <nlohmann/json.hpp>

namespace hm {

// Paired by index with fields(): entry 3 is "gameRoleID" here and &gameRoleID there. A field that
// is added or moved has to change in both lists and, for an addition, in kFieldCount.
const std::array<const char*, ChannelRoleData::kFieldCount> ChannelRoleData::kFieldNames = {
    "serverName",   "serverID",       "gameRoleName",  "gameRoleID",    "gameRoleBalance", "vipLevel",
    "gameRoleLevel", "partyName",     "roleCreateTime", "fightPower",   "profession",      "gameRoleGender",
    "gameRolePower", "partyId",       "professionId",  "partyRoleId",   "partyRoleName",   "friendlist"};

std::array<std::string*, ChannelRoleData::kFieldCount> ChannelRoleData::fields() {
    return {&serverName,    &serverID,   &gameRoleName, &gameRoleID,     &gameRoleBalance, &vipLevel,
            &gameRoleLevel, &partyName,  &roleCreateTime, &fightPower,   &profession,      &gameRoleGender,
            &gameRolePower, &partyId,    &professionId, &partyRoleId,    &partyRoleName,   &friendlist};
}

std::array<const std::string*, ChannelRoleData::kFieldCount> ChannelRoleData::fields() const {
    // The cast only reuses the other overload, which takes addresses and writes nothing; the
    // pointers leave here as const again.
    auto f = const_cast<ChannelRoleData*>(this)->fields();
    std::array<const std::string*, kFieldCount> out{};
    for (std::size_t i = 0; i < kFieldCount; ++i) out[i] = f[i];
    return out;
}

namespace {

using Json = nlohmann::json;

// Invalid UTF-8 in a field is written as the replacement character; the library's default handler
// would throw on it.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Reads the named string fields of a JSON object into the targets; false when the text is not
// an object or one of the fields is there but not a string.
template <std::size_t N>
bool readFields(std::string_view text, const std::array<const char*, N>& names, const std::array<std::string*, N>& to) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    // A failed parse gives a discarded value, which is not an object either, so broken JSON ends
    // here too.
    if (!j.is_object()) return false;
    for (std::size_t i = 0; i < N; ++i) {
        auto it = j.find(names[i]);
        if (it == j.end()) continue;
        // Targets before this one may already be filled, so a caller has to discard its record on
        // false, as both decoders do.
        if (!it->is_string()) return false;
        *to[i] = it->template get<std::string>();
    }
    return true;
}

}  // namespace

std::string encodeErrorInfo(const ChannelErrorInfo& info) { return dump(Json{{"errMsg", info.errMsg}}); }

std::string encodeUserInfo(const ChannelUserInfo& info) {
    return dump(Json{{"uid", info.uid}, {"userName", info.userName}, {"token", info.token}, {"errMsg", info.errMsg}});
}

std::optional<ChannelErrorInfo> decodeErrorInfo(std::string_view text) {
    ChannelErrorInfo e;
    if (!readFields<1>(text, {"errMsg"}, {&e.errMsg})) return std::nullopt;
    return e;
}

std::optional<ChannelUserInfo> decodeUserInfo(std::string_view text) {
    ChannelUserInfo u;
    if (!readFields<4>(text, {"uid", "userName", "token", "errMsg"}, {&u.uid, &u.userName, &u.token, &u.errMsg}))
        return std::nullopt;
    return u;
}

}  // namespace hm
