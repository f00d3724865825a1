// The resource pack's files in the data folder: what this run's pack list says of each file
// (its SHA-256 and size; with a trusted key, the signed list's), whether a file found there is
// the listed one (its size at once, its hash on a worker thread, so a large pack does not stall
// the frames), how many listed files are stored (each listed line counted once), and the
// confined, resumable download of a pack file, checked against the list before its rename.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/pack_list.h"

namespace hm {

class HttpTransfer;

namespace pack_files {

// What the pack list read in this run says of a file beyond its path.
struct Listed {
    std::string sha256;                // "" when not given
    std::optional<std::uint64_t> size;  // none when not given
};

// This run's pack list: the usable lines in order (for the count) and what they say.
void remember(const PackList& list);
void forget();
Listed listed(const std::string& path);
// Listed lines whose file is in the stored state of `states`; never more than the lines.
int storedCount(const std::map<std::string, int>& states, int storedState);

// What a look at a listed file in the data folder finds.
enum class Found { Listed, Missing, Unsure };  // Unsure: its size fits, its hash is to be read
// Looks at the file without following links; a file that is not the listed one, and a link, are
// logged and found missing (the download replaces them; a link is never written through). A
// small file whose hash the list gives is hashed at once (`inlineBudget` bytes at most, used up
// as it goes), a larger one is left Unsure for a worker.
Found look(const std::string& dataPath, const std::string& path, std::uint64_t& inlineBudget);

// The SHA-256 of files of the data folder, read on a worker thread.
class Hashes {
public:
    static std::shared_ptr<Hashes> start(const std::string& dataPath, std::vector<std::string> paths);
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Once done(): the text form of each file's SHA-256 ("" when it could not be read), in order.
    const std::vector<std::string>& results() const { return results_; }
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
    std::vector<std::string> results_;
    std::atomic<bool> done_{false};
};
// True when the hash read of a file found Unsure is the listed one (logged when not).
bool hashFits(const std::string& path, const std::string& sha256);

// Starts the download of a pack file into the data folder: into its resumable partial file
// (a large file cut short goes on from where it stopped), written off the main thread and
// renamed over the target only when whole and, where the list says its size or hash, when it is
// that file. Null with `problem` set when no file can be made there (a link on the way).
// `held`: a download fetched ahead of its step keeps the checked file in its partial file until
// the step calls commitHeld().
std::shared_ptr<HttpTransfer> download(const std::string& address, const std::string& dataPath, const std::string& path,
                                       std::string& problem, bool held = false);

}  // namespace pack_files
}  // namespace hm
