/*
 * Pins down which channel scenario texts are accepted, which are refused, and how user and error
 * records cross as JSON. A text or file comes out either as a ChannelScenario, with built-in
 * values for the keys it lacks, or as a ChannelScenarioError whose message tells the place. The
 * record tests decode what they have just encoded and take an empty result as a refusal. The tests
 * share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "sdk/channel/channel_records.h"
#include "sdk/channel/channel_scenario.h"
#include "support/temp_dir.h"

namespace hm {
namespace {

TEST(ChannelScenario, AFullFileIsReadAndAbsentKeysKeepTheBuiltInValues) {
    auto s = parseChannelScenario(R"({
        "exitDialog": false, "channelType": -12, "deviceId": "D-1",
        "init": {"error": "no network", "delay": 1.5},
        "logins": [{"error": "cancelled", "delay": 0}, {"uid": "9", "userName": "Wren", "token": "t9"}],
        "switchAccount": {"after": 4, "uid": "10", "token": "t10"},
        "logout": {"delay": 2}, "exit": {"delay": 0.5}, "reports": {"error": "server busy"}})");
    EXPECT_FALSE(s.exitDialog);
    EXPECT_EQ(s.channelType, -12);
    EXPECT_EQ(s.deviceId, "D-1");
    EXPECT_EQ(s.init.error, "no network");
    EXPECT_EQ(s.init.delay, 1.5);
    ASSERT_EQ(s.logins.size(), 2u);
    EXPECT_EQ(s.logins[0].error, "cancelled");
    EXPECT_EQ(s.logins[0].delay, 0);
    EXPECT_EQ(s.logins[1].user.uid, "9");
    EXPECT_EQ(s.logins[1].user.token, "t9");
    // This login gives no delay, so the expected value comes from a default-built answer and the
    // check still holds when that default changes.
    EXPECT_EQ(s.logins[1].delay, ChannelScenario::LoginAnswer{}.delay);
    ASSERT_TRUE(s.switchAccount);
    EXPECT_EQ(s.switchAccount->after, 4);
    EXPECT_EQ(s.switchAccount->user.userName, "");
    EXPECT_EQ(s.logout.delay, 2);
    EXPECT_FALSE(s.logout.error);
    EXPECT_EQ(s.reports.error, "server busy");

    // An empty object is accepted: it leaves one login with a non-empty uid, and no account
    // switch.
    auto empty = parseChannelScenario("{}");
    EXPECT_TRUE(empty.exitDialog);
    ASSERT_EQ(empty.logins.size(), 1u);
    EXPECT_FALSE(empty.logins[0].user.uid.empty());
    EXPECT_FALSE(empty.switchAccount);
}

TEST(ChannelScenario, TheBuiltInTokenIsFreshForEachRun) {
    // Both scenarios are built in one process, so the token has to differ per call, not just per
    // process.
    auto a = defaultChannelScenario(), b = defaultChannelScenario();
    EXPECT_EQ(a.logins[0].user.token.size(), 36u);
    EXPECT_NE(a.logins[0].user.token, b.logins[0].user.token);
}

TEST(ChannelScenario, BadFilesAreRefusedNamingThePlaceButNoValue) {
    // error is a fragment the message must contain, not the whole message. 4294967296 is 2 to the
    // 32nd, one past the largest unsigned 32-bit value, so it fits neither signedness. 1e999 is
    // beyond a double and is refused as bad JSON, not by the range of delay. Two cases carry
    // tok-LEAK, once as a token and once as an error text.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "not valid JSON"},
        {"[1]", "must hold an object"},
        {R"({"exitdialog": true})", "unknown key \"exitdialog\""},
        {R"({"exitDialog": 1})", "\"exitDialog\" must be true or false"},
        {R"({"channelType": 1.5})", "\"channelType\" must be an integer"},
        {R"({"channelType": 4294967296})", "fit in 32 bits"},
        {R"({"deviceId": 7})", "\"deviceId\" must be a string"},
        {R"({"init": {"delay": -1}})", "\"init\": \"delay\" must be between 0 and 3600"},
        {R"({"init": {"delay": 1e999}})", "not valid JSON"},
        {R"({"init": 3})", "\"init\": must be an object"},
        {R"({"exit": {"error": "x"}})", "\"exit\": unknown key \"error\""},
        {R"({"logins": []})", "\"logins\" must be a list of 1 to 1000"},
        {R"({"logins": [{"userName": "a", "token": "tok-LEAK"}]})", "\"logins\"[0]: an account needs a non-empty \"uid\""},
        {R"({"logins": [{"uid": "1"}, {"uid": "2", "error": "tok-LEAK"}]})", "\"logins\"[1]: a login answer is either"},
        {R"({"logins": [{"uid": "1", "token": 5}]})", "\"logins\"[0]: \"token\" must be a string"},
        {R"({"switchAccount": {"after": "soon", "uid": "1"}})", "\"switchAccount\": \"after\" must be a number"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseChannelScenario(c.text);
            // Reached when nothing was thrown; it records the failure without ending the loop, so
            // the later cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const ChannelScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("tok-LEAK"), std::string::npos) << e.what();
        }
    }
}

TEST(ChannelScenario, FilesAreReadWholeUpToTheirLimit) {
    test::TempDir dir;
    dir.write("ok.json", R"({"deviceId": "from-file"})");
    EXPECT_EQ(loadChannelScenario(dir / "ok.json").deviceId, "from-file");
    // Valid JSON, but 16 bytes over the limit: 14 stand before the x characters and 2 after them.
    dir.write("big.json", "{\"deviceId\": \"" + std::string(ChannelScenario::kMaxFileSize, 'x') + "\"}");
    EXPECT_THROW(loadChannelScenario(dir / "big.json"), ChannelScenarioError);
    try {
        loadChannelScenario(dir / "missing.json");
        ADD_FAILURE();
    } catch (const ChannelScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos);
    }
}

TEST(ChannelRecords, UserAndErrorRecordsCrossAsJsonAndUnreadableOnesAreRefused) {
    ChannelUserInfo u{"1", "名字", "t\"k", "ok"};
    auto back = decodeUserInfo(encodeUserInfo(u));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uid, "1");
    EXPECT_EQ(back->userName, "名字");
    EXPECT_EQ(back->token, "t\"k");
    EXPECT_EQ(back->errMsg, "ok");
    EXPECT_EQ(decodeErrorInfo(encodeErrorInfo({"bad"}))->errMsg, "bad");
    EXPECT_EQ(decodeUserInfo(R"({"uid": "2", "extra": 1})")->userName, "");  // a newer channel's extra field
    // A field of the wrong type refuses the whole record, while a missing one is left empty.
    EXPECT_FALSE(decodeUserInfo(R"({"uid": 2})"));
    EXPECT_FALSE(decodeUserInfo("uid=2"));
    EXPECT_FALSE(decodeErrorInfo("[]"));
    EXPECT_EQ(ChannelRoleData::kFieldNames.front(), std::string("serverName"));
    EXPECT_EQ(ChannelRoleData::kFieldNames.back(), std::string("friendlist"));
    ChannelRoleData r;
    // The value is set on the member and read back through fields(), which ties index 17, counted
    // from zero, to friendlist.
    r.friendlist = "f";
    EXPECT_EQ(*r.fields()[17], "f");
}

}  // namespace
}  // namespace hm
