// The version check of every phone start: the URL list picks the resource base URL, the build
// mark must match the local one, the notice switch must be off, and the version list decides
// between the update offer and loading the module. Outcomes that stop the start leave a prompt
// or an error text on the waiting indicator. What the server or the local files leave
// unreadable is logged and handled without stopping silently: an unreadable version list is
// shown like the other transfer errors, a missing local build mark counts as a different one,
// and a missing or unreadable local version file counts as version 0. With a trusted key, the
// signed index of the tree is read first and the URL list and the version list are used only
// when they are the texts it gives.
#include <memory>
#include <optional>

#include "formats/notice_switch.h"
#include "formats/text_lines.h"
#include "formats/url_list.h"
#include "formats/version_list.h"
#include "formats/version_text.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "launcher/prompt_text.h"
#include "launcher/update_trust.h"
#include "launcher/util.h"
#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/transfer/http_transfer.h"
#include "ui/panels/prompt_ui.h"

namespace hm {

namespace {

// What one GET of the check brought: the text, or none when the check ends there. Shared with
// the step that fetches it, which the check awaits.
using Answer = std::optional<std::string>;

// One GET of the check. On an error it logs "<tag>.error = <error> <name> = <address>", shows
// the error on the waiting indicator and leaves the answer empty, and the check ends. An indexed
// list, with a trusted key, must be the text the accepted index gives, or it fails the same way.
Task getOrShow(AppStart* launcher, std::string address, std::string tag, std::string name, std::shared_ptr<Answer> answer,
               bool indexed = false) {
    auto t = HttpTransfer::Get(address);
    co_await *t;
    std::string why = t->error();
    if (why.empty() && indexed && UpdateTrust::enabled()) why = UpdateTrust::indexProblem(address, t->text());
    if (!why.empty()) {
        Log::info(tag + ".error = " + why + " " + name + " = " + address);
        launcher->setIndicatorText(why);
        co_return;
    }
    *answer = t->text();
    t->release();
}

// How long the reason shows before the installed version starts when the index has expired.
constexpr float kExpiredIndexPause = 3.0f;

}  // namespace

Task AppStart::ChackVersion() {
    LaunchEvents::emit(LaunchEvent::Kind::VersionCheck);
    Log::info("launcher: ChackVersion");
    // No network: tell the player and stop here.
    if (device().reachability == Reachability::NotReachable) {
        if (auto* prompt = createPrompt()) prompt->NotNetwork(gameDesc[14], gameDesc[4]);
        co_return;
    }
    // The waiting indicator stays up through the whole check.
    showWaitIndicator(gameDesc[5]);
    // With a trusted key the signed index of the tree comes first: a refused one or a rollback
    // ends the check like a failed transfer; an expired one means no update in this start.
    if (UpdateTrust::enabled()) {
        auto verdict = std::make_shared<UpdateTrust::IndexVerdict>();
        co_await startTask(FetchTreeIndex(verdict));
        if (verdict->outcome != UpdateTrust::IndexOutcome::Accepted) {
            setIndicatorText(verdict->why);
            if (verdict->outcome != UpdateTrust::IndexOutcome::Expired) co_return;
            co_await waitSeconds(kExpiredIndexPause);
            startTask(LoadHotFixAssembly());
            co_return;
        }
    }
    // The URL list.
    const std::string urlPath = AppConst::WebUrl + urlListPath(AppConst::AppName);
    auto urlList = std::make_shared<Answer>();
    co_await startTask(getOrShow(this, urlPath, "v_www", "urlPath", urlList, /*indexed=*/true));
    if (!*urlList) co_return;
    try {
        purl = Util::AppResDataPath(splitLines(**urlList));
    } catch (const std::exception& e) {
        Log::error("launcher: the URL list's line for this app has too few fields: " + std::string(e.what()));
        purl.clear();
    }
    if (purl.empty()) {
        // Every later address would be a bare file name: nothing may be read from here on.
        const std::string why = "the update server's URL list has no usable line for this app (" +
                                std::to_string(AppConst::AppIndex) + ")";
        Log::error("launcher: " + why + " urlPath = " + urlPath);
        setIndicatorText(why);
        co_return;
    }
    co_await waitSeconds(0.1f);
    // The build mark.
    const std::string md5Path = purl + "Md5.txt";
    auto serverMark = std::make_shared<Answer>();
    co_await startTask(getOrShow(this, md5Path, "n_www", "md5Path", serverMark));
    if (!*serverMark) co_return;
    co_await waitSeconds(2.0f);
    std::string localMark;
    bool haveLocalMark = true;
    try {
        localMark = files::readText(Util::DataPath() + "Md5.txt");
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: no local build mark: ") + e.what());
        haveLocalMark = false;
    }
    if (!haveLocalMark || **serverMark != localMark) {
        if (auto* prompt = createPrompt()) prompt->OpenServiceNoticeUI(gameDesc[15], gameDesc[6]);
        co_return;
    }
    // The notice switch.
    const std::string noticePath = purl + "OpenServiceNotice.txt";
    auto notice = std::make_shared<Answer>();
    co_await startTask(getOrShow(this, noticePath, "n_www", "openNoticPath", notice));
    if (!*notice) co_return;
    if (!noticeIsOff(**notice)) {
        if (auto* prompt = createPrompt()) prompt->OpenServiceNoticeUI(gameDesc[16], **notice);
        co_return;
    }
    // The local version.
    std::int64_t localNumber = 0;
    try {
        std::string text = files::readText(Util::DataPath() + "GameVersion.txt");
        if (auto n = versionNumber(text))
            localNumber = *n;
        else
            Log::error("launcher: the local GameVersion.txt holds no version: \"" + text + "\"; counted as 0");
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: no local version: ") + e.what() + "; counted as 0");
    }
    // The version list.
    const std::string versionPath = purl + "VersionManage.txt";
    auto versionList = std::make_shared<Answer>();
    co_await startTask(getOrShow(this, versionPath, "n_www", "versionPath", versionList, /*indexed=*/true));
    if (!*versionList) co_return;
    VersionOffer offer = parseVersionList(**versionList, localNumber);
    for (auto& why : offer.skipped) Log::error("launcher: version list: " + why);
    if (offer.skippedCount > offer.skipped.size())
        Log::error("launcher: version list: " + std::to_string(offer.skippedCount - offer.skipped.size()) +
                   " more lines skipped");
    // Nothing newer: straight to the module.
    if (offer.txtList.empty()) {
        startTask(LoadHotFixAssembly());
        co_return;
    }
    // Newer versions: offer them with their summed size.
    std::string body = fillMessage(gameDesc[8], formatDownloadSize(offer.sizeSum));
    if (auto* prompt = createPrompt()) prompt->RenewResUI(gameDesc[7], body, gameDesc[9], purl, offer.txtList, offer.verName);
}

}  // namespace hm
