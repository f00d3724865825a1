// First-run extraction: copies every file that the packaged list names from the app package
// into the data folder, with a progress panel, then remembers it did and checks the version.
// Every file streams into a temporary file beside its target and is renamed over it when whole. Blank lines of the list are
// skipped. A list entry whose path would leave the data folder is refused, and a file that
// cannot be read or written fails; both are logged, shown on the panel and counted as done. A
// packaged file that fails would fail again at every start, so the extraction is remembered all
// the same: extracting again would only wipe what the updates brought.
#include "formats/file_list.h"
#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "launcher/util.h"
#include "platform/system/confined_folder.h"
#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/system/preferences.h"
#include "platform/transfer/http_transfer.h"
#include "ui/panels/extract_res_info_ui.h"

namespace hm {

namespace {
constexpr int kBatch = 30;
constexpr float kBatchPause = 0.3f;

ExtractResInfoUI* progressOf(const Ref<Node>& infoObj) {
    Node* n = infoObj.get();
    return n ? n->getComponent<ExtractResInfoUI>() : nullptr;
}
}  // namespace

Task AppStart::UnzipFile() {
    LaunchEvents::emit(LaunchEvent::Kind::Extraction);
    Log::info("launcher: UnzipFile");
    // Where the packaged files come from and where they go.
    const std::string dataPath = Util::DataPath();
    const std::string resPath = Util::AppContentPath();
    setIndicatorText(gameDesc[1]);
    // A fresh data folder.
    try {
        // A data folder that is a link loses the link, never the files it points at.
        files::ConfinedFolder(dataPath).clear();
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: cannot prepare the data folder: ") + e.what());
        setIndicatorText(e.what());
        co_return;
    }
    // A short pause so the player sees the extraction begin.
    co_await waitSeconds(0.5f);
    // The first local version file.
    {
        auto version = HttpTransfer::Get(resPath + "GameVersion.txt");
        co_await *version;
        if (!version->error().empty()) {
            // Left missing: the version check then offers every listed version.
            Log::error("launcher: cannot read the packaged GameVersion.txt: " + version->error());
        } else {
            try {
                files::writeAtomic(dataPath + "GameVersion.txt", version->text());
            } catch (const std::exception& e) {
                Log::error(std::string("launcher: ") + e.what());
            }
        }
        version->release();
    }
    // The packaged list.
    const std::string source = resPath + "StreamingAssets.txt";
    const std::string target = dataPath + "StreamingAssets.txt";
    files::removeFile(target);
    std::string listError;
    if (device().isPhone()) {
        auto list = HttpTransfer::Get(source);
        while (!list->isDone()) co_await nextFrame();
        if (list->isHttpError() || list->isNetworkError()) {
            listError = list->error();
            Log::error(device().platform == PlatformKind::IPhone ? "Error: " + listError : listError);
        } else {
            try {
                files::writeAtomic(target, list->text());
            } catch (const std::exception& e) {
                listError = e.what();
                Log::error(listError);
            }
        }
        list->release();
        co_await nextFrame();
    } else {
        try {
            files::copyFile(source, target);
        } catch (const std::exception& e) {
            listError = e.what();
            Log::error(listError);
        }
    }
    co_await endOfFrame();
    if (!listError.empty()) {
        // Without its list the package cannot be extracted; say so and stop here.
        setIndicatorText(listError);
        co_return;
    }
    // The packaged list's lines, blank ones skipped.
    std::vector<std::string> lines;
    try {
        lines = packagedListLines(files::readText(target));
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: ") + e.what());
        setIndicatorText(e.what());
        co_return;
    }
    std::erase_if(lines, [](const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; });
    files_length = static_cast<int>(lines.size());
    file_index = 0;
    extractFailed_ = 0;
    // The progress panel starts at zero.
    if (auto* panel = showProgressPanel()) panel->RenewInfo(0, static_cast<float>(files_length), gameDesc[2]);
    // Thirty copies, a short pause, thirty more...
    int batch = 0;
    for (auto& line : lines) {
        ++batch;
        startTask(_GetFile(line, resPath, dataPath));
        if (batch == kBatch) {
            co_await waitSeconds(kBatchPause);
            batch = 0;
        }
    }
    // Every file written or failed.
    while (file_index + extractFailed_ < static_cast<int>(lines.size())) co_await endOfFrame();
    // Done: remembered even with failures, which would only fail again.
    std::string done = gameDesc[3];
    if (extractFailed_ > 0) {
        done += "(" + std::to_string(extractFailed_) + " failed) ";
        Log::error("launcher: " + std::to_string(extractFailed_) + " of " + std::to_string(files_length) +
                   " packaged files could not be extracted");
    }
    if (auto* panel = progressOf(infoObj))
        panel->RenewInfo(static_cast<float>(file_index + extractFailed_), static_cast<float>(files_length), done);
    storedPreferences().SetInt("ExtractRes", 1);
    co_await startTask(ChackVersion());
}

Task AppStart::_GetFile(std::string file, std::string resPath, std::string dataPath) {
    // A file that cannot be had is shown and counted as done (each caller logs why).
    auto failed = [this](const std::string& what) {
        ++extractFailed_;
        if (auto* panel = progressOf(infoObj))
            panel->RenewInfo(static_cast<float>(file_index + extractFailed_), static_cast<float>(files_length),
                             "cannot extract " + logSafe(what, 80) + " ");
    };
    // A packaged entry whose path would leave the data folder is refused.
    ListEntry entry = parseListEntry(file);
    if (!entry.problem.empty()) {
        Log::error("launcher: refused packaged list entry " + logQuote(file) + ": " + entry.problem);
        failed(logQuote(file, 80));
        co_return;
    }
    // The target's folders, none of them a link.
    std::unique_ptr<files::PendingFile> target;
    try {
        target = files::ConfinedFolder(dataPath).create(entry.path);
    } catch (const std::exception& e) {
        Log::error(e.what());
        failed(entry.path);
        co_return;
    }
    // Streamed into the file as it is read.
    auto t = HttpTransfer::Download(resPath + entry.path, std::move(target));
    co_await *t;
    // A failed read counts as done, so the extraction always ends.
    if (!t->error().empty()) {
        Log::error(t->error());
        failed(entry.path);
        co_return;
    }
    t->release();
    ++file_index;
    if (auto* panel = progressOf(infoObj))
        panel->RenewInfo(static_cast<float>(file_index + extractFailed_), static_cast<float>(files_length), gameDesc[2]);
}

}  // namespace hm
