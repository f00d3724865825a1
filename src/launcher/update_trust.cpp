/*
 * Checks texts from the update server against the build's key and keeps the two that later steps
 * rely on: the pack list and the index of the update tree. Each sits in a process-wide slot that
 * is filled only after its signature check passes, so a filled slot itself means accepted. Pack
 * entries and indexed texts are then judged against those slots, so the accepting call has to come
 * first. The index must also pass a freshness check against the clock and a serial kept in the
 * data folder, which carries the rollback check across starts.
 */
#include "launcher/update_trust.h"

#include <charconv>
#include <chrono>
#include <map>
#include <optional>

#include "formats/pack_list.h"
#include "formats/signed_list.h"
#include "launcher/app_const.h"
#include "launcher/util.h"
#include "platform/system/files.h"
#include "platform/system/log.h"

namespace hm {

#ifndef HM_TRUSTED_PUBLIC_KEY
#define HM_TRUSTED_PUBLIC_KEY ""
#endif
std::string UpdateTrust::TrustedKey = HM_TRUSTED_PUBLIC_KEY;

void UpdateTrust::announce() {
    if (enabled()) return;
    Log::warning("launcher: this build has no trusted update key; lists and files from the update server are stored unverified");
}

std::string UpdateTrust::listProblem(const std::string& listName, std::string_view text, std::string_view signatureText) {
    return listSignatureProblem(TrustedKey, listName, text, signatureText);
}

namespace {
// The optional tells "no list accepted" from "an accepted list that names no files"; an empty map
// alone could not.
std::optional<std::map<std::string, HashedEntry>>& signedPack() {
    static std::optional<std::map<std::string, HashedEntry>> pack;
    return pack;
}
}  // namespace

// A refusal returns before the assignment, so a list accepted earlier stays in force until
// forgetPackList or the next accepted list.
std::string UpdateTrust::acceptPackList(std::string_view text, std::string_view signatureText) {
    std::string why = listProblem(kPackListName, text, signatureText);
    if (!why.empty()) return why;
    signedPack() = hashedPackEntries(text);
    return "";
}

bool UpdateTrust::packListAccepted() { return signedPack().has_value(); }

// The pointer leads into the stored map: it dangles once forgetPackList runs or another pack list
// is accepted, so don't keep it across either.
const HashedEntry* UpdateTrust::packEntry(const std::string& path) {
    if (!signedPack()) return nullptr;
    auto it = signedPack()->find(path);
    return it == signedPack()->end() ? nullptr : &it->second;
}

void UpdateTrust::forgetPackList() { signedPack().reset(); }

namespace {
std::optional<TreeIndex>& acceptedIndex() {
    static std::optional<TreeIndex> index;
    return index;
}

std::string serialPath() { return Util::DataPath() + kIndexSerialFile; }

// The highest serial this data folder accepted; 0 before the first. A damaged record counts as 0
// (logged): treating it as the highest possible would end every later update on this phone, and
// the index's expiry still bounds how old a tree it lets through.
std::uint64_t storedSerial() {
    if (!files::isFile(serialPath())) return 0;
    std::string text;
    try {
        text = files::readText(serialPath());
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: cannot read the accepted index serial: ") + e.what());
        return 0;
    }
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The number must fill the whole text: "42" gives 42, but "42" followed by a line break stops
    // short of the end and counts as 0, as do an empty text and a number too big for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) {
        Log::error("launcher: " + std::string(kIndexSerialFile) + " holds no serial; counted as 0");
        return 0;
    }
    return n;
}
}  // namespace

std::function<std::int64_t()> UpdateTrust::Clock = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
};

std::string UpdateTrust::indexAddress() { return AppConst::WebUrl + treeIndexPath(AppConst::AppName); }

UpdateTrust::IndexVerdict UpdateTrust::acceptIndex(std::string_view text) {
    // Emptied before any check, so every outcome but Accepted leaves no index and indexProblem
    // then refuses every text.
    acceptedIndex().reset();
    TreeIndex index;
    if (std::string why = verifyTreeIndex(TrustedKey, text, index); !why.empty())
        return {IndexOutcome::Refused, "the signed index of the update tree is refused: " + why};
    const std::uint64_t highest = storedSerial();
    switch (indexFreshness(index, highest, Clock())) {
        case IndexFreshness::Rollback:
            return {IndexOutcome::Rollback, "the update server shows an older state of the update tree (index serial " +
                                                std::to_string(index.serial) + ", lower than " + std::to_string(highest) +
                                                " accepted before): a rollback, refused"};
        case IndexFreshness::Expired:
            return {IndexOutcome::Expired, "the signed index of the update tree expired at " +
                                               std::to_string(index.expires) + " (seconds since 1970; now " +
                                               std::to_string(Clock()) + "): no update in this start"};
        case IndexFreshness::Current: break;
    }
    // Reached only by a current index, so an expired one never raises the stored serial. With 7
    // stored, serial 7 writes nothing and serial 8 replaces it.
    if (index.serial > highest) {
        try {
            files::createDirectories(Util::DataPath());
            files::writeAtomic(serialPath(), std::to_string(index.serial));
        } catch (const std::exception& e) {
            // Not kept, the check is only as strict as before at the next start.
            Log::error(std::string("launcher: cannot store the accepted index serial: ") + e.what());
        }
    }
    acceptedIndex() = std::move(index);
    return {IndexOutcome::Accepted, ""};
}

std::string UpdateTrust::indexProblem(const std::string& address, std::string_view text) {
    if (!acceptedIndex()) return "no signed index of the update tree was accepted in this start";
    const std::string& base = AppConst::WebUrl;
    // An address shorter than the base also compares unequal, so the substr below always starts
    // within the address and yields the path relative to the base.
    if (address.compare(0, base.size(), base) != 0) return address + " is not under the update server's base URL";
    return indexedTextProblem(*acceptedIndex(), address.substr(base.size()), text);
}

void UpdateTrust::forgetIndex() { acceptedIndex().reset(); }

}  // namespace hm
