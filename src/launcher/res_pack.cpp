// On-demand resource packs, both started by the script module: the background pack download
// (the pack list's missing files, one at a time, counted in the public counters and in the
// stored preferences "ResPackIndex" and "ResPack", then "DownResEndCallBack" in the module) and
// single-file requests (a queue served in order by one watcher, one download at a time). The two
// share the file-state table, so a file is never fetched by both at once. Paths that would leave
// the data folder are refused, and no file is written or found present through a link; every
// file streams into a partial file beside its target (resumed when a large one was cut short) and
// is renamed over it when whole (pack_files.h). The count is of listed files stored, each listed
// line once, so it never passes the number of lines; a stored file whose listed size or hash it
// is not is fetched again at the next pack download. A file
// that keeps failing is tried again without limit, but with a growing pause between attempts
// (retry_pause.h), during which the other files and requests go on. With a trusted key, the pack
// list is used only with its publisher's signature, only the files it names are stored (a request
// for another is refused), and a file is stored only when its size and SHA-256 are the listed ones.
// With a prefetch setting above 0, that many of the fetch list's next files are fetched ahead of
// the step that stores them (prefetch_window.h); the steps stay as they are.
#include <algorithm>

#include "formats/notice_switch.h"
#include "formats/pack_list.h"
#include "formats/signed_list.h"
#include "formats/text_lines.h"
#include "formats/url_list.h"
#include "launcher/app_const.h"
#include "launcher/app_start.h"
#include "launcher/launch_events.h"
#include "launcher/pack_files.h"
#include "launcher/retry_pause.h"
#include "launcher/update_trust.h"
#include "launcher/util.h"
#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/system/preferences.h"
#include "platform/scene/scene.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/prefetch_window.h"
#include "ui/panels/prompt_ui.h"

namespace hm {

namespace {

constexpr int kWaiting = 0;   // listed, missing, to be fetched
constexpr int kFetching = 1;  // a transfer for it is under way
constexpr int kStored = 2;    // present in the data folder

RetryPause& pauses() {
    static RetryPause all;
    return all;
}

std::string urlListAddress() { return AppConst::WebUrl + urlListPath(AppConst::AppName); }

// The resource base URL of this platform from the URL list's text ("" when none).
std::string resourceBase(const std::string& urlList) {
    try {
        return Util::AppResDataPath(splitLines(urlList));
    } catch (const std::exception& e) {
        Log::error("launcher: the URL list's line for this app has too few fields: " + std::string(e.what()));
        return "";
    }
}

int stateOf(const std::string& path) {
    auto it = AppStart::_downList.find(path);
    return it == AppStart::_downList.end() ? -1 : it->second;
}

// The count of listed files stored, each listed line once (the stored index of an earlier run is
// not added to the files found present again).
void countStored() {
    AppStart::_down_index = pack_files::storedCount(AppStart::_downList, kStored);
    storedPreferences().SetInt("ResPackIndex", AppStart::_down_index);
}

// Why a finished pack file transfer stored nothing, for the log ("" when it stored its file).
std::string notStored(const HttpTransfer& t, const std::string& path) {
    if (t.isContentRefused()) return path + " is refused: " + t.error();
    return t.error();
}

// Runs a request's callback; a failure in it is logged and does not stop the queue.
void answer(const AppStart::UrlResData& request) {
    if (!request.call) return;
    try {
        request.call();
    } catch (const std::exception& e) {
        Log::error("launcher: the callback of the request for " + request.name + " failed: " + e.what());
    }
}

}  // namespace

Task AppStart::VerifyPackList(std::string base, std::string text, std::string* problem) {
    const std::string sigAddress = base + "UpdateFile/" + signatureName(UpdateTrust::kPackListName);
    auto sig = HttpTransfer::Get(sigAddress, kSignatureMaxBytes);
    co_await *sig;
    *problem = UpdateTrust::indexProblem(base + "UpdateFile/" + UpdateTrust::kPackListName, text);
    if (problem->empty())
        *problem = sig->error().empty() ? UpdateTrust::acceptPackList(text, sig->text())
                                        : "its signature " + sigAddress + " cannot be had: " + sig->error();
    sig->release();
    if (!problem->empty()) Log::error("launcher: the pack list is refused: " + *problem);
}

void AppStart::resetResPackState() {
    _down_index = 0;
    _down_lenght = 1;
    _curr_index = 0;
    _downList.clear();
    _urlLoad.clear();
    _CheckDownEnd = {};
    _DownUrlFile = {};
    pauses().clear();
    UpdateTrust::forgetPackList();
    pack_files::forget();
}

double AppStart::frameTime() const { return scene() ? scene()->clock().time() : 0; }

void AppStart::DownLoadResPack() {
    if (!device().isPhone()) return;
    // Reported on every start: with the pack already stored the download ends at once.
    LaunchEvents::emit(LaunchEvent::Kind::PackDownloadStarted);
    Preferences& prefs = storedPreferences();
    if (prefs.HasKey("ResPack")) {
        _down_index = 1;
        return;
    }
    if (prefs.HasKey("ResPackIndex")) {
        _down_index = prefs.GetInt("ResPackIndex");
    } else {
        _down_index = 0;
        prefs.SetInt("ResPackIndex", 0);
    }
    _DownResPack = startTask(DownResPack());
}

Task AppStart::DownResPack() {
    Log::info("launcher: DownResPack");
    const std::string urlPath = urlListAddress();
    std::string base;
    {
        // With a trusted key, the lists read here must be the ones the tree's signed index gives.
        if (UpdateTrust::enabled()) {
            auto index = std::make_shared<UpdateTrust::IndexVerdict>();
            co_await startTask(FetchTreeIndex(index));
            if (index->outcome != UpdateTrust::IndexOutcome::Accepted) co_return;
        }
        auto t = HttpTransfer::Get(urlPath);
        co_await *t;
        std::string why = t->error();
        if (why.empty() && UpdateTrust::enabled()) why = UpdateTrust::indexProblem(urlPath, t->text());
        if (!why.empty()) {
            Log::info("v_www.error = " + why + " urlPath = " + urlPath);
            co_return;
        }
        base = resourceBase(t->text());
        t->release();
    }
    co_await waitSeconds(0.1f);
    {
        const std::string noticePath = base + "OpenServiceNotice.txt";
        auto t = HttpTransfer::Get(noticePath);
        co_await *t;
        if (!t->error().empty()) {
            Log::info("n_www.error = " + t->error() + " openNoticPath = " + noticePath);
            co_return;
        }
        if (!noticeIsOff(t->text())) {
            if (auto* prompt = createPrompt()) prompt->OpenServiceNoticeUI(gameDesc[16], t->text());
            co_return;
        }
        t->release();
    }
    const std::string dataPath = Util::DataPath();
    try {
        files::createDirectories(dataPath);
    } catch (const std::exception& e) {
        Log::error(e.what());
    }
    PackList list;
    {
        auto t = HttpTransfer::Get(base + "UpdateFile/DownResPack.txt");
        co_await *t;
        if (t->isHttpError() || t->isNetworkError()) {
            Log::error(t->error());
            co_return;
        }
        list = parsePackList(t->text());
        if (UpdateTrust::enabled()) {
            std::string problem;
            co_await startTask(VerifyPackList(base, t->text(), &problem));
            if (!problem.empty()) co_return;
        }
        t->release();
    }
    // Every non-empty line counts; a refused one is never fetched, so the counters show it as
    // missing while the rest of the pack goes on.
    _down_lenght = list.counted;
    for (auto& entry : list.entries) {
        if (entry.problem.empty() && UpdateTrust::enabled() && !UpdateTrust::packEntry(entry.path))
            entry.problem = parseHashedListEntry(entry.line).problem;
        if (!entry.problem.empty()) Log::error("launcher: refused pack list entry \"" + entry.line + "\": " + entry.problem);
    }
    pack_files::remember(list);
    co_await startTask(ReadPackFiles(list));
    // The fetch list: every listed file not stored, in list order. One that a single-file
    // download is fetching stays in it until stored, as that download may fail.
    std::vector<std::string> fetch;
    for (auto& entry : list.entries) {
        if (!entry.problem.empty() || stateOf(entry.path) == kStored) continue;
        if (std::find(fetch.begin(), fetch.end(), entry.path) == fetch.end()) fetch.push_back(entry.path);
    }
    // One file per step, a frame between steps. Stored files leave the list. A file that a
    // single-file download is fetching stays in it until it is stored, since that download may
    // fail; the end must not be reported with a file missing. A file in its pause after a
    // failure keeps its place while the ones behind it are fetched.
    PrefetchWindow prefetch(static_cast<std::size_t>(std::clamp(AppConst::Prefetch, 0, AppConst::kMaxPrefetch)));
    while (!fetch.empty()) {
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::size_t pick = kNone;
        for (std::size_t i = 0; i < fetch.size();) {
            const int state = stateOf(fetch[i]);
            if (state == kStored || state == -1) {
                prefetch.drop(fetch[i]);
                fetch.erase(fetch.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (state == kWaiting && !pauses().pausing(fetch[i], frameTime())) {
                pick = i;
                break;
            }
            ++i;
        }
        if (pick == kNone) {
            co_await endOfFrame();
            continue;
        }
        const std::string path = fetch[pick];
        _downList[path] = kFetching;
        const std::string address = base + "AssetsBundle/" + path;
        std::string problem;
        auto t = prefetch.take(path);
        if (!t) t = pack_files::download(address, dataPath, path, problem);
        // The files behind it that are waiting for their turn, and not in a pause.
        for (std::size_t i = pick + 1; i < fetch.size() && prefetch.room(); ++i)
            if (stateOf(fetch[i]) == kWaiting && !pauses().pausing(fetch[i], frameTime()))
                prefetch.offer(fetch[i], [&] {
                    std::string ahead;  // a file that cannot be prepared now is found out by its step
                    return pack_files::download(base + "AssetsBundle/" + fetch[i], dataPath, fetch[i], ahead, true);
                });
        if (t) {
            co_await *t;
            t->commitHeld();  // a file fetched ahead is renamed into place at its step
            problem = t->error().empty() ? "" : notStored(*t, path);
        }
        if (!problem.empty()) {
            _downList[path] = kWaiting;
            const double pause = pauses().failed(path, frameTime());
            Log::error(path + " Error!");
            Log::info("launcher: " + address + ": " + problem + "; next attempt in " + std::to_string(static_cast<int>(pause)) + " s");
            if (t) t->release();
        } else {
            t->release();
            pauses().succeeded(path);
            LaunchEvents::emit(LaunchEvent::Kind::FileStored);
            Log::info("end: " + address);
            _downList[path] = kStored;
            countStored();
        }
        co_await endOfFrame();
    }
    co_await endOfFrame();
    storedPreferences().SetInt("ResPack", 1);
    forward("DownResEndCallBack");
    stopTask(_DownResPack);
}

Task AppStart::ReadPackFiles(PackList list) {
    // Each listed file is looked at once: present as listed (stored), or missing (to be fetched).
    // The hashes of small files are read at once, in this step, within a budget that keeps the
    // frame short; the rest on a worker, while those files count as being fetched, so a request
    // for one waits for the answer instead of fetching it beside the pack.
    constexpr std::uint64_t kHashAtOnce = std::uint64_t{4} << 20;
    const std::string dataPath = Util::DataPath();
    std::uint64_t budget = kHashAtOnce;
    std::vector<std::string> unsure;
    for (auto& entry : list.entries) {
        if (!entry.problem.empty() || stateOf(entry.path) == kFetching) continue;
        switch (pack_files::look(dataPath, entry.path, budget)) {
            case pack_files::Found::Listed: _downList[entry.path] = kStored; break;
            case pack_files::Found::Missing: _downList[entry.path] = kWaiting; break;
            case pack_files::Found::Unsure:
                _downList[entry.path] = kFetching;
                unsure.push_back(entry.path);
                break;
        }
    }
    std::shared_ptr<pack_files::Hashes> hashes;
    if (!unsure.empty()) {
        hashes = pack_files::Hashes::start(dataPath, unsure);
        // A named awaiter: no temporary that owns the job lives in the co_await expression.
        WaitUntil hashed = waitUntil([hashes] { return hashes->done(); });
        co_await hashed;
    }
    for (std::size_t i = 0; hashes && i < unsure.size() && i < hashes->results().size(); ++i)
        _downList[unsure[i]] = pack_files::hashFits(unsure[i], hashes->results()[i]) ? kStored : kWaiting;
    _down_index = pack_files::storedCount(_downList, kStored);
}

void AppStart::GetUrlRes(const std::string& name, std::function<void()> cb) {
    if (std::string problem = relativePathProblem(name); !problem.empty()) {
        Log::error("launcher: refused resource request \"" + name + "\": " + problem);
        return;
    }
    _urlLoad.push_back({name, std::move(cb)});
    if (!_CheckDownEnd.running()) _CheckDownEnd = startTask(CheckDownEnd());
}

Task AppStart::CheckDownEnd() {
    for (;;) {
        if (_urlLoad.empty()) {
            co_await endOfFrame();
            // A request queued in that frame found this watcher still there and started none.
            if (!_urlLoad.empty()) continue;
            _CheckDownEnd = {};
            co_return;
        }
        if (_DownUrlFile.running()) {
            co_await endOfFrame();
            continue;
        }
        // The first request that can be served now: one whose file needs no transfer, or is not
        // in its pause after a failure. It moves to the head; the others keep their order.
        auto ready = std::find_if(_urlLoad.begin(), _urlLoad.end(), [&](const UrlResData& r) {
            const int state = stateOf(r.name);
            return state == kFetching || state == kStored || !pauses().pausing(r.name, frameTime());
        });
        if (ready == _urlLoad.end()) {
            co_await endOfFrame();
            continue;
        }
        std::rotate(_urlLoad.begin(), ready, ready + 1);
        const std::string name = _urlLoad.front().name;
        const int state = stateOf(name);
        if (state == -1 || state == kWaiting) {
            if (state == kWaiting) _downList[name] = kFetching;
            _DownUrlFile = startTask(DownUrlFile(_urlLoad.front()));
            continue;
        }
        if (state == kFetching) {
            do {
                co_await endOfFrame();
            } while (stateOf(name) == kFetching || stateOf(name) == kWaiting);
        }
        if (_urlLoad.empty()) continue;
        UrlResData head = std::move(_urlLoad.front());
        _urlLoad.erase(_urlLoad.begin());
        answer(head);
    }
}

Task AppStart::DownUrlFile(UrlResData data) {
    // A failed attempt leaves the file to whoever tries next and sends the request behind the
    // others.
    auto fail = [&] {
        if (stateOf(data.name) == kFetching) _downList[data.name] = kWaiting;
        const double pause = pauses().failed(data.name, frameTime());
        Log::info("launcher: the request for " + data.name + " failed; next attempt in " +
                  std::to_string(static_cast<int>(pause)) + " s");
        if (!_urlLoad.empty() && _urlLoad.front().name == data.name) {
            UrlResData head = std::move(_urlLoad.front());
            _urlLoad.erase(_urlLoad.begin());
            _urlLoad.push_back(std::move(head));
        }
        _DownUrlFile = {};
    };
    const std::string urlPath = urlListAddress();
    std::string base;
    {
        auto t = HttpTransfer::Get(urlPath);
        co_await *t;
        if (!t->error().empty()) {
            Log::info("v_www.error = " + t->error() + " urlPath = " + urlPath);
            setIndicatorText(t->error());
            fail();
            co_return;
        }
        base = resourceBase(t->text());
        t->release();
    }
    if (UpdateTrust::enabled()) {
        // Only what the signed pack list names may be stored, as it describes it.
        if (!UpdateTrust::packListAccepted()) {
            auto t = HttpTransfer::Get(base + "UpdateFile/" + UpdateTrust::kPackListName);
            co_await *t;
            std::string problem = t->error();
            if (problem.empty()) co_await startTask(VerifyPackList(base, t->text(), &problem));
            else Log::error(problem);
            t->release();
            if (!problem.empty()) {
                fail();
                co_return;
            }
        }
        if (!UpdateTrust::packEntry(data.name)) {
            Log::error("launcher: refused resource request \"" + data.name + "\": the signed pack list does not name it");
            if (!_urlLoad.empty() && _urlLoad.front().name == data.name) _urlLoad.erase(_urlLoad.begin());
            _DownUrlFile = {};
            co_return;
        }
    }
    std::string problem;
    auto t = pack_files::download(base + "AssetsBundle/" + data.name, Util::DataPath(), data.name, problem);
    if (t) {
        co_await *t;
        problem = t->error().empty() ? "" : notStored(*t, data.name);
        t->release();
    }
    if (!problem.empty()) {
        Log::error(problem);
        fail();
        co_return;
    }
    pauses().succeeded(data.name);
    if (stateOf(data.name) == kFetching) {
        _downList[data.name] = kStored;
        countStored();
    }
    if (!_urlLoad.empty() && _urlLoad.front().name == data.name) _urlLoad.erase(_urlLoad.begin());
    _DownUrlFile = {};
    answer(data);
}

}  // namespace hm
