/*
 * Judges whether the pack files on disk are the listed ones and downloads a file under the same
 * facts. remember() fills one process-wide list; look(), hashFits() and download() consult it
 * through factsOf() unless trust is enabled, when UpdateTrust answers instead. look() settles what
 * presence, size or a small hash can settle, and a path left Unsure goes on through
 * Hashes::start() to hashFits(). storedCount() goes by the remembered lines alone, so it gives 0
 * before remember() and after forget().
 */
#include "launcher/pack_files.h"

#include "formats/signed_list.h"
#include "launcher/update_trust.h"
#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/system/thread_pool.h"
#include "platform/transfer/http_transfer.h"

namespace hm::pack_files {

namespace {

// A path listed twice stands twice in `lines` but has one record in `facts`: counting goes by
// line, checking by path.
struct RunList {
    std::vector<std::string> lines;  // the path of every usable line, in order
    std::map<std::string, Listed> facts;
};

// Nothing locks this list, so the job in Hashes::start() works only on its own paths and leaves
// the comparison to hashFits().
RunList& runList() {
    static RunList list;
    return list;
}

// The signed list's word where there is a trusted key; otherwise what the list read gives.
Listed factsOf(const std::string& path) {
    // With trust enabled, a path without a signed entry gets empty facts, never those of the
    // unsigned list.
    if (UpdateTrust::enabled()) {
        if (const HashedEntry* e = UpdateTrust::packEntry(path)) return {e->sha256, e->size};
        return {};
    }
    auto it = runList().facts.find(path);
    return it == runList().facts.end() ? Listed{} : it->second;
}

}  // namespace

void remember(const PackList& list) {
    // Built aside and moved in whole, so no line of an earlier list survives.
    RunList fresh;
    for (auto& e : list.entries) {
        if (!e.problem.empty()) continue;
        fresh.lines.push_back(e.path);
        fresh.facts[e.path] = {e.sha256, e.size};  // a later line for a path replaces an earlier one
    }
    runList() = std::move(fresh);
}

void forget() { runList() = {}; }

Listed listed(const std::string& path) { return factsOf(path); }

int storedCount(const std::map<std::string, int>& states, int storedState) {
    int n = 0;
    // With lines a, b, a and only a stored, n goes 1, 1, 2; a path absent from `states` adds
    // nothing.
    for (auto& path : runList().lines) {
        auto it = states.find(path);
        n += it != states.end() && it->second == storedState;
    }
    return n;
}

Found look(const std::string& dataPath, const std::string& path, std::uint64_t& inlineBudget) {
    files::Standing standing;
    try {
        standing = files::ConfinedFolder(dataPath).look(path);
    } catch (const std::exception& e) {
        Log::error(std::string("launcher: ") + e.what());
        return Found::Missing;
    }
    switch (standing.kind) {
        case files::Standing::Kind::Missing: return Found::Missing;
        case files::Standing::Kind::Other:
            Log::error("launcher: " + logQuote(path) + " of the pack is not a plain file in the data folder");
            return Found::Missing;
        case files::Standing::Kind::Link:
            Log::error("launcher: " + logQuote(standing.link) + " in the data folder is a link; the pack's file " + logQuote(path) +
                       " is never written through it" +
                       (standing.link == path ? ": the download replaces the link itself" : ": it is fetched, and refused while the link stands"));
            return Found::Missing;
        case files::Standing::Kind::File: break;
    }
    const Listed facts = factsOf(path);
    // The size comes first because it needs no read of the contents.
    if (facts.size && *facts.size != standing.size) {
        Log::error("launcher: the stored " + logQuote(path) + " has " + std::to_string(standing.size) + " bytes, the pack list says " +
                   std::to_string(*facts.size) + "; it is fetched again");
        return Found::Missing;
    }
    if (facts.sha256.empty()) return Found::Listed;
    // This test also keeps the unsigned subtraction below from wrapping. With 4 MiB left, files of
    // 3, 2 and 1 MiB give: hashed (1 left), Unsure (still 1), hashed (0 left).
    if (standing.size > inlineBudget) return Found::Unsure;
    inlineBudget -= standing.size;
    std::string sha;
    try {
        sha = files::ConfinedFolder(dataPath).sha256Of(path);
    } catch (const std::exception& e) {
        // `sha` stays empty after a failed read and cannot equal the non-empty listed hash, so the
        // file ends as Missing.
        Log::error(std::string("launcher: ") + e.what());
    }
    return hashFits(path, sha) ? Found::Listed : Found::Missing;
}

std::shared_ptr<Hashes> Hashes::start(const std::string& dataPath, std::vector<std::string> paths) {
    auto job = std::make_shared<Hashes>();
    job->paths_ = std::move(paths);
    // The lambda shares ownership of the job, so it outlives a caller that drops its pointer.
    ThreadPool::shared().post([job, folder = files::ConfinedFolder(dataPath)] {
        std::vector<std::string> out;
        for (auto& p : job->paths_) {
            try {
                out.push_back(folder.sha256Of(p));
            } catch (const std::exception&) {
                // An empty entry holds the place, since callers match results to paths by index.
                out.emplace_back();
            }
        }
        job->results_ = std::move(out);
        // Set last: the release store pairs with the acquire in done(), making `results_` visible
        // to whoever sees true.
        job->done_.store(true, std::memory_order_release);
    });
    return job;
}

bool hashFits(const std::string& path, const std::string& sha256) {
    const Listed facts = factsOf(path);
    if (facts.sha256.empty() || facts.sha256 == sha256) return true;
    Log::error("launcher: the stored " + logQuote(path) + " is not the file the pack list names (its SHA-256 differs); it is fetched again");
    return false;
}

std::shared_ptr<HttpTransfer> download(const std::string& address, const std::string& dataPath, const std::string& path,
                                       std::string& problem, bool held) {
    // A file has one partial file; a second download of it at the same time (a request made
    // before the list was read, and the pack's own) writes a temporary file of its own instead.
    static std::map<std::string, std::weak_ptr<HttpTransfer>> running;
    // Ended transfers are removed before the lookup, so a retry can resume the partial file; the
    // weak pointers keep no transfer alive.
    std::erase_if(running, [](auto& r) {
        auto t = r.second.lock();
        return !t || (t->isDone() && !t->holdsFile());  // a file fetched ahead keeps its partial file
    });
    const bool beside = running.count(dataPath + path) > 0;
    std::unique_ptr<files::PendingFile> target;
    try {
        files::createDirectories(dataPath);  // the data folder itself, as the system gives it
        const files::ConfinedFolder data(dataPath);
        if (const files::Standing at = data.look(path); at.kind == files::Standing::Kind::Link && at.link == path)
            Log::info("launcher: " + logQuote(path) + " in the data folder is a link; the download replaces the link itself, "
                      "what it points at is left as it is");
        target = beside ? data.create(path) : data.resume(path);
    } catch (const std::exception& e) {
        problem = e.what();
        return nullptr;
    }
    HttpTransfer::ContentCheck check;
    if (UpdateTrust::enabled()) {
        const HashedEntry* entry = UpdateTrust::packEntry(path);
        if (!entry) {
            problem = "the signed pack list does not name it";
            return nullptr;
        }
        // The entry is copied, as the check may run after the signed list has been replaced or
        // forgotten.
        check = [e = *entry](std::uint64_t size, const std::string& sha256) { return signedFileProblem(e, size, sha256); };
    } else if (const Listed facts = factsOf(path); facts.size || !facts.sha256.empty()) {
        check = [facts](std::uint64_t size, const std::string& sha256) -> std::string {
            if (facts.size && size != *facts.size)
                return "it has " + std::to_string(size) + " bytes, the pack list says " + std::to_string(*facts.size);
            if (!facts.sha256.empty() && sha256 != facts.sha256) return "its SHA-256 is not the one the pack list gives";
            return "";
        };
    }
    auto t = held ? HttpTransfer::DownloadHeld(address, std::move(target), std::move(check))
                  : HttpTransfer::Download(address, std::move(target), std::move(check));
    // A transfer started beside another is not recorded, or it would displace the entry of the one
    // using the partial file.
    if (!beside && (!t->isDone() || t->holdsFile())) running[dataPath + path] = t;
    return t;
}

}  // namespace hm::pack_files
