// The resource update: every newer version's files, one version and one file after the other,
// into the data folder, then the module loading. A version's local version text is advanced
// only when all its files were written. Every file streams into a temporary file beside its
// target and is renamed over it when whole. An entry whose path would leave the data folder, or
// whose folders hold a link, is refused and counts as a failed file; an entry naming one of the
// client's own files is refused and not counted (the launcher writes those itself). With a
// trusted key, a list is used only with its publisher's signature and when it is the list the
// accepted index of the tree gives, and a file is stored only when its size and SHA-256 are the
// ones the signed list gives; one that does not match is a failed file and nothing is written
// at its target. With a prefetch setting above 0, that many of the list's next files are fetched
// ahead of the step (prefetch_window.h), checked as any other, and held in their temporary files
// beside their targets until their step renames them: the steps, their log lines and what stands
// at the targets after a kill are those of the one-at-a-time order (a kill may leave the folders
// of files fetched ahead, and their temporary files, which the next start removes).
#include <algorithm>

#include "formats/file_list.h"
#include "formats/signed_list.h"
#include "formats/text_lines.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "launcher/prompt_text.h"
#include "launcher/update_trust.h"
#include "launcher/util.h"
#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/prefetch_window.h"
#include "platform/transfer/transfer_address.h"
#include "ui/panels/extract_res_info_ui.h"

namespace hm {

namespace {
constexpr float kFailedListPause = 30.0f;

// With a trusted key a file is committed only when it is the one the signed list gives.
HttpTransfer::ContentCheck signedCheck(const HashedEntry& hashed) {
    if (!UpdateTrust::enabled()) return nullptr;
    return [hashed](std::uint64_t size, const std::string& sha256) { return signedFileProblem(hashed, size, sha256); };
}

// The path a line would be fetched to, when its step would fetch it at all (a refused line is
// left to its step, which says why).
bool fetchablePath(const std::string& line, ListEntry& entry, HashedEntry& hashed) {
    if (line.empty()) return false;
    entry = parseListEntry(line);
    if (!entry.problem.empty() || !clientOwnFileProblem(entry.path).empty()) return false;
    if (UpdateTrust::enabled()) {
        hashed = parseHashedListEntry(line);
        if (!hashed.problem.empty()) return false;
    }
    return true;
}
}  // namespace

void AppStart::SetStartUpdata(const std::string& url, const std::vector<std::string>& txtList,
                              const std::vector<std::string>& verName) {
    if (update_.running()) {
        Log::error("launcher: an update is already running; the second start of one is ignored");
        return;
    }
    update_ = startTask(ChackLoad(url, txtList, verName));
}

Task AppStart::ChackLoad(std::string url, std::vector<std::string> txtName, std::vector<std::string> verName) {
    LaunchEvents::emit(LaunchEvent::Kind::UpdateDownload);
    Log::info("launcher: ChackLoad");
    // The lists are consumed in place.
    while (!txtName.empty()) {
        std::string ver = verName.empty() ? std::string() : verName.front();
        co_await startTask(DownLoadResource(url, txtName.front(), ver));
        txtName.erase(txtName.begin());
        if (!verName.empty()) verName.erase(verName.begin());
        co_await endOfFrame();
    }
    // Every version is in: load the module.
    startTask(LoadHotFixAssembly());
}

Task AppStart::DownLoadResource(std::string url, std::string filename, std::string ver) {
    // The progress panel counts this version's files.
    int fileCount = 0;
    int written = 0;
    ExtractResInfoUI* panel = showProgressPanel();
    Ref<ExtractResInfoUI> panelRef = panel;
    auto renew = [&](int messageIndex) {
        if (auto* p = panelRef.get())
            p->RenewInfo(static_cast<float>(written), static_cast<float>(fileCount),
                         fillMessage(gameDesc[static_cast<std::size_t>(messageIndex)], ver));
    };
    const std::string dataPath = Util::DataPath();
    try {
        files::createDirectories(dataPath);
    } catch (const std::exception& e) {
        Log::error(e.what());
    }
    // The version's file list.
    const std::string listAddress = url + "UpdateFile/" + filename;
    Log::info(listAddress);
    DownWWW = HttpTransfer::Get(listAddress);
    co_await *DownWWW;
    if (DownWWW->isHttpError() || DownWWW->isNetworkError()) {
        Log::error(DownWWW->error());
        // Nothing of this version was had: an empty bar and 0% (0 of 0 is all done only for a
        // list that is empty).
        if (auto* p = panelRef.get()) p->RenewInfo(0, 1, fillMessage(gameDesc[10], ver));
        DownWWW->release();
        co_await waitSeconds(kFailedListPause);
        co_return;
    }
    const std::string listText = DownWWW->text();
    DownWWW->release();
    if (UpdateTrust::enabled()) {
        const std::string sigAddress = url + "UpdateFile/" + signatureName(filename);
        auto sig = HttpTransfer::Get(sigAddress, kSignatureMaxBytes);
        co_await *sig;
        std::string why = sig->error().empty() ? UpdateTrust::listProblem(filename, listText, sig->text())
                                               : "its signature " + sigAddress + " cannot be had: " + sig->error();
        sig->release();
        // Signed once is not current: only the list the accepted index gives is used.
        if (why.empty()) why = UpdateTrust::indexProblem(listAddress, listText);
        if (!why.empty()) {
            Log::error("launcher: the list " + filename + " is refused: " + why);
            // As for a failed transfer: nothing of this version was had (not the 100% of 0 of 0).
            if (auto* p = panelRef.get()) p->RenewInfo(0, 1, fillMessage(gameDesc[10], ver));
            co_await waitSeconds(kFailedListPause);
            co_return;
        }
    }
    // Every line counts as a file until it proves empty.
    std::vector<std::string> lines = splitLines(listText);
    fileCount = static_cast<int>(lines.size());
    renew(11);
    // One file after the other.
    const files::ConfinedFolder data(dataPath);
    PrefetchWindow prefetch(static_cast<std::size_t>(std::clamp(AppConst::Prefetch, 0, AppConst::kMaxPrefetch)));
    std::size_t aheadAt = 0;  // the next line to offer to the window
    // Whether a line in [first, end) is to be written where `path` needs a folder.
    auto namesAFolderOf = [&](const std::string& path, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            if (lines[i].empty()) continue;
            const std::string other = parseListEntry(lines[i]).path;
            if (!other.empty() && path.size() > other.size() && path.compare(0, other.size(), other) == 0 &&
                path[other.size()] == '/')
                return true;
        }
        return false;
    };
    auto fillAhead = [&](std::size_t from) {
        for (aheadAt = std::max(aheadAt, from); prefetch.room() && aheadAt < lines.size(); ++aheadAt) {
            ListEntry next;
            HashedEntry nextHashed;
            if (!fetchablePath(lines[aheadAt], next, nextHashed)) continue;
            // A folder that a file before it (from the step's own on) is to be written at is left
            // to that file's step, as one at a time has it: the files behind it wait.
            if (!files::isDirectory(files::parentFolder(dataPath + next.path)) &&
                namesAFolderOf(next.path, from - 1, aheadAt))
                break;
            prefetch.offer(next.path, [&]() -> std::shared_ptr<HttpTransfer> {
                std::unique_ptr<files::PendingFile> into;
                try {
                    into = data.resume(next.path);
                } catch (const std::exception&) {
                    return nullptr;
                }
                return HttpTransfer::DownloadHeld(url + "AssetsBundle/" + encodeUrlPath(next.path), std::move(into),
                                                  signedCheck(nextHashed));
            });
        }
    };
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.empty()) {
            --fileCount;
            continue;
        }
        ListEntry entry = parseListEntry(line);
        if (entry.problem.empty()) {
            if (std::string own = clientOwnFileProblem(entry.path); !own.empty()) {
                Log::error("launcher: refused file list entry " + logQuote(line) + " of " + filename + ": " + own);
                --fileCount;
                renew(11);
                continue;
            }
        }
        HashedEntry hashed;
        if (entry.problem.empty() && UpdateTrust::enabled()) {
            hashed = parseHashedListEntry(line);
            entry.problem = hashed.problem;
        }
        if (!entry.problem.empty()) {
            Log::error("launcher: refused file list entry " + logQuote(line) + " of " + filename + ": " + entry.problem);
            renew(11);
            continue;
        }
        const std::string address = url + "AssetsBundle/" + encodeUrlPath(entry.path);
        // Fetched ahead, or fetched now.
        std::shared_ptr<HttpTransfer> t = prefetch.take(entry.path);
        if (!t) {
            std::unique_ptr<files::PendingFile> target;
            try {
                target = data.resume(entry.path);  // a large file cut short is resumed at the next start
            } catch (const std::exception& e) {
                Log::error(std::string("launcher: refused file list entry ") + logQuote(line) + " of " + filename + ": " +
                           e.what());
                renew(11);
                continue;
            }
            t = HttpTransfer::Download(address, std::move(target), signedCheck(hashed));
        }
        fillAhead(at + 1);
        Log::info("start: " + logSafe(address, 400));
        co_await *t;
        t->commitHeld();  // its turn: a file fetched ahead goes into place now
        if (t->isContentRefused()) {
            Log::error("launcher: " + logSafe(address, 400) + " is refused: " + t->error());
        } else if (!t->error().empty()) {
            Log::error(t->error());
        } else {
            LaunchEvents::emit(LaunchEvent::Kind::FileStored);
            Log::info("end: " + logSafe(address, 400));
            ++written;
        }
        t->release();
        renew(11);
    }
    // Let the last file's progress show for a frame.
    co_await endOfFrame();
    // The version is recorded only when all its files were written.
    if (written >= fileCount) {
        try {
            files::writeAtomic(dataPath + "GameVersion.txt", ver);
            renew(12);
        } catch (const std::exception& e) {
            Log::error(std::string("launcher: cannot record the version: ") + e.what());
        }
    }
    // One frame for the finished version's text before the next one.
    co_await endOfFrame();
}

}  // namespace hm
