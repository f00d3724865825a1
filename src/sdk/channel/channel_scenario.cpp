/*
 * Builds the scenario for the simulated channel, from JSON or from built-in values. Loading reads
 * the file up to a size limit and hands the text to the parser, which checks the top-level keys
 * and then passes the nested parts to small readers for answers, logins and accounts. A missing
 * optional part keeps the default of the scenario structures, while a wrong type, an unknown key
 * or a value out of range ends the whole parse with a ChannelScenarioError. No partly filled
 * scenario reaches a caller.
 */
#include "sdk/channel/channel_scenario.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

namespace hm {

namespace {

using Json = nlohmann::json;

// An empty place leaves out its part of the text: "channel scenario: not valid JSON" against
// "channel scenario: "exit": unknown key "delya"".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ChannelScenarioError("channel scenario: " + (where.empty() ? std::string() : where + ": ") + what);
}

// Refuses a misspelt key, which would otherwise pass unnoticed and leave the default in force. The
// text names the key but not its value. Callers check first that the value is an object.
void onlyKeys(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) {
    for (auto& [key, value] : j.items()) {
        (void)value;
        bool ok = false;
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) fail(where, "unknown key \"" + key + "\"");
    }
}

const Json& object(const Json& j, const std::string& where) {
    if (!j.is_object()) fail(where, "must be an object");
    return j;
}

std::string text(const Json& j, const char* key, const std::string& where, const std::string& fallback = {}) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    // Only a missing key takes the fallback; a null is present and not a string, so it is refused.
    if (!it->is_string()) fail(where, "\"" + std::string(key) + "\" must be a string");
    return it->get<std::string>();
}

double seconds(const Json& j, const char* key, const std::string& where, double fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) fail(where, "\"" + std::string(key) + "\" must be a number of seconds");
    double v = it->get<double>();
    // Finiteness has a test of its own because both range comparisons are false for NaN. The text
    // below spells out kMaxDelay as 3600, so the two change together.
    if (!std::isfinite(v) || v < 0 || v > ChannelScenario::kMaxDelay)
        fail(where, "\"" + std::string(key) + "\" must be between 0 and 3600 seconds");
    return v;
}

// The presence of the key decides, not its text: "error": "" is still a failure, with an empty
// message.
std::optional<std::string> error(const Json& j, const std::string& where) {
    if (!j.contains("error")) return std::nullopt;
    return text(j, "error", where);
}

// Without the key the whole fallback stands; with it, only a missing delay is taken from the
// fallback. For init, {"error": "x"} gives a failure after the default 0.1 s. Where errors are not
// allowed, onlyKeys refuses the key, so the later read of it finds nothing.
ChannelScenario::Answer answer(const Json& doc, const char* key, bool errorAllowed, ChannelScenario::Answer fallback) {
    auto it = doc.find(key);
    if (it == doc.end()) return fallback;
    std::string where = std::string("\"") + key + "\"";
    const Json& j = object(*it, where);
    if (errorAllowed)
        onlyKeys(j, where, {"delay", "error"});
    else
        onlyKeys(j, where, {"delay"});
    ChannelScenario::Answer a;
    a.delay = seconds(j, "delay", where, fallback.delay);
    a.error = error(j, where);
    return a;
}

// Only the uid is required; a missing userName or token reads as "". The errMsg field stays empty,
// and "errMsg" is not among the keys the callers accept.
ChannelUserInfo account(const Json& j, const std::string& where) {
    ChannelUserInfo u;
    u.uid = text(j, "uid", where);
    if (u.uid.empty()) fail(where, "an account needs a non-empty \"uid\"");
    u.userName = text(j, "userName", where);
    u.token = text(j, "token", where);
    return u;
}

ChannelScenario::LoginAnswer login(const Json& j, const std::string& where) {
    object(j, where);
    onlyKeys(j, where, {"delay", "error", "uid", "userName", "token"});
    ChannelScenario::LoginAnswer a;
    a.delay = seconds(j, "delay", where, a.delay);
    a.error = error(j, where);
    bool hasAccount = j.contains("uid") || j.contains("userName") || j.contains("token");
    // Mixing the two forms is refused instead of letting one win. An empty object fails as well:
    // it has no error, so it is read as an account, which lacks its uid.
    if (a.error && hasAccount) fail(where, "a login answer is either an account or an \"error\"");
    if (!a.error) a.user = account(j, where);
    return a;
}

// Gives "sim-" and 32 random hex digits, 36 characters in all, different on each call in practice.
std::string freshToken() {
    std::random_device rd;
    std::uniform_int_distribution<int> hex(0, 15);
    std::string t = "sim-";
    for (int i = 0; i < 32; ++i) t.push_back("0123456789abcdef"[hex(rd)]);
    return t;
}

}  // namespace

ChannelScenario defaultChannelScenario() {
    ChannelScenario s;
    ChannelScenario::LoginAnswer a;
    a.user = {"100001", "Rowan", freshToken(), ""};
    s.logins.push_back(a);
    return s;
}

ChannelScenario parseChannelScenario(std::string_view input) {
    // Checked before parsing, so that an oversized text costs no parse. The loader has its own
    // check while reading, but this function can also be called directly with text.
    if (input.size() > ChannelScenario::kMaxFileSize) fail("", "the file is larger than 1 MiB");
    Json doc = Json::parse(input.begin(), input.end(), nullptr, false);
    if (doc.is_discarded()) fail("", "not valid JSON");
    if (!doc.is_object()) fail("", "the file must hold an object");
    onlyKeys(doc, "", {"exitDialog", "channelType", "deviceId", "init", "logins", "switchAccount", "logout", "exit",
                       "reports"});
    ChannelScenario s;
    if (auto it = doc.find("exitDialog"); it != doc.end()) {
        if (!it->is_boolean()) fail("", "\"exitDialog\" must be true or false");
        s.exitDialog = it->get<bool>();
    }
    if (auto it = doc.find("channelType"); it != doc.end()) {
        if (!it->is_number_integer()) fail("", "\"channelType\" must be an integer");
        // The library keeps non-negative integers as unsigned, so these are compared unsigned.
        // Read as signed first, 18446744073709551615 would become -1 and pass the range check.
        bool fits = it->is_number_unsigned()
                        ? it->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max())
                        : it->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                              it->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) fail("", "\"channelType\" must fit in 32 bits");
        s.channelType = static_cast<std::int32_t>(it->get<std::int64_t>());
    }
    s.deviceId = text(doc, "deviceId", "", s.deviceId);
    // The scenario's own defaults go in as fallbacks, so the default values stay in one place, the
    // structures in the header.
    s.init = answer(doc, "init", true, s.init);
    s.logout = answer(doc, "logout", true, s.logout);
    s.exit = answer(doc, "exit", false, s.exit);
    s.reports = answer(doc, "reports", true, s.reports);
    if (auto it = doc.find("logins"); it != doc.end()) {
        // An empty list is refused, which keeps logins non-empty: the simulated channel repeats
        // the last answer and needs one to repeat.
        if (!it->is_array() || it->empty() || it->size() > ChannelScenario::kMaxLogins)
            fail("", "\"logins\" must be a list of 1 to 1000 answers");
        // The place counts from zero, so an error in the second answer is reported under
        // "logins"[1].
        for (std::size_t i = 0; i < it->size(); ++i)
            s.logins.push_back(login((*it)[i], "\"logins\"[" + std::to_string(i) + "]"));
    } else {
        // Only a missing list brings in the built-in account, with a token made for this parse.
        s.logins = defaultChannelScenario().logins;
    }
    // Without this key no switch ever happens. With {"uid": "7"} alone, the switch comes after the
    // default 30 s.
    if (auto it = doc.find("switchAccount"); it != doc.end()) {
        const std::string where = "\"switchAccount\"";
        object(*it, where);
        onlyKeys(*it, where, {"after", "uid", "userName", "token"});
        ChannelScenario::Switch sw;
        sw.after = seconds(*it, "after", where, sw.after);
        sw.user = account(*it, where);
        s.switchAccount = sw;
    }
    return s;
}

ChannelScenario loadChannelScenario(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("", "cannot read " + path);
    std::string text;
    text.reserve(4096);
    char buf[4096];
    // The last, short read fails but still delivers bytes, which gcount shows. A file of 5000
    // bytes gives 4096, then 904 with a failed read, then 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so a huge file is given up at most one block past the limit.
        if (text.size() > ChannelScenario::kMaxFileSize) fail("", "the file is larger than 1 MiB");
    }
    try {
        return parseChannelScenario(text);
    } catch (const ChannelScenarioError& e) {
        // The parser knows no path, so it is added here, and the error keeps its type for callers
        // that catch it.
        throw ChannelScenarioError(std::string(e.what()) + " (" + path + ")");
    }
}

}  // namespace hm
