// An HTTP GET transfer: one object per GET of an "http://", "https://", "file://" or
// "jar:file://<package>!/<entry>" address, or a plain file path. It delivers the whole content
// (as text or as bytes) or reports why not:
//   error()          empty when all went well, otherwise a text for the log and the player
//   isHttpError()    the server's final answer was not a 200 (any other status, redirects
//                    without a target, 204, 206 and 304 included); the body is not content
//   isNetworkError() the content could not be had: no connection, refused, reset, timed out,
//                    a truncated body, a missing file or entry, a bad address
// A transfer started with Download() writes its body into a file as it arrives instead of
// keeping it in memory: into a temporary file beside the target that is renamed over the target
// when the transfer has succeeded, before isDone() turns true; any failure removes it. Over HTTP
// the file is written and flushed on the transfer manager's writer thread as the bytes arrive
// (download_writer.h); the main thread only copies them and, at the end, renames the file.
// A download into a resumable file (ConfinedFolder::resume) of a large answer that names a
// validator (a strong ETag, or else Last-Modified) notes the validator beside its partial file;
// a network error or a kill leaves both, and the next download of that target asks only for the
// rest (a range guarded by "If-Range"). A server that answers with the whole file (it ignores
// ranges, or its validator changed) gets the file written over from the start; a resumed file is
// checked as a whole (its size, and the content check over all its bytes) before the rename. Every
// transfer is bounded by the manager's size limit (announced length and bytes received,
// decompressed bytes included) and deadline; running out of memory ends it as a network error.
// HTTP transfers run on the process's transfer manager: handed to libcurl when created, moved on
// at the start of every frame and while the frame loop waits for the next frame; file and
// package reads are done when the transfer is created. A stepwise task
// waits for one with `co_await *transfer`; it resumes in the first frame after it finished.
// release() ends the transfer early and frees its content.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tasks/task.h"

namespace hm {

class BodyDecoder;
class DownloadJob;
class Sha256;
class TransferManager;
class ZipPackage;
namespace files {
class PendingFile;
}

class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
public:
    // Starts a GET on the process's transfer manager.
    static std::shared_ptr<HttpTransfer> Get(const std::string& address);
    static std::shared_ptr<HttpTransfer> Get(const std::string& address, TransferManager& manager);
    // A GET of a file that is small by nature (a signature, an index): more than `maxBytes`
    // announced or received ends it as a network error, so the server cannot make it hold more.
    static std::shared_ptr<HttpTransfer> Get(const std::string& address, std::uint64_t maxBytes);
    // Decides, from the size and the SHA-256 text form of what arrived, whether a download's file
    // may be committed: "" when it may, otherwise why not (isContentRefused() then tells).
    using ContentCheck = std::function<std::string(std::uint64_t size, const std::string& sha256)>;
    // Starts a GET whose body goes into `into` (committed on success, discarded otherwise).
    static std::shared_ptr<HttpTransfer> Download(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                                  ContentCheck check = nullptr);
    static std::shared_ptr<HttpTransfer> Download(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                                  ContentCheck check, TransferManager& manager);
    // The same, but the checked file is held in its temporary file instead of being renamed over
    // the target: commitHeld() renames it when its owner is ready (a download fetched ahead of
    // its turn); a held file never committed goes with the transfer, as an unfinished one would.
    static std::shared_ptr<HttpTransfer> DownloadHeld(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                                      ContentCheck check = nullptr);

    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    const std::string& address() const { return address_; }
    bool isDone() const { return done_; }
    const std::string& text() const { return content_; }
    std::vector<std::uint8_t> bytes() const { return {content_.begin(), content_.end()}; }
    // The bytes received (for a download: the bytes written to its file by this transfer).
    std::size_t size() const { return static_cast<std::size_t>(received_); }
    // For a resumed download, the bytes an earlier attempt had written that the server's answer
    // continued; 0 otherwise.
    std::uint64_t keptBytes() const { return resumedAnswer_ ? kept_ : 0; }
    const std::string& error() const { return error_; }
    bool isHttpError() const { return httpError_; }
    bool isNetworkError() const { return networkError_; }
    // The content arrived whole but its check refused it; error() says why.
    bool isContentRefused() const { return contentRefused_; }
    long responseCode() const { return status_; }

    // Ends the transfer if it is still running and frees its content.
    void release();
    // A held download that succeeded: renames its file over the target now. A failed rename
    // turns the transfer into a network error (error() says why). Does nothing otherwise.
    void commitHeld();
    // A held download's checked file, still waiting for commitHeld().
    bool holdsFile() const { return held_ != nullptr; }

    WaitUntil operator co_await() const;

private:
    friend class TransferManager;
    friend struct TransferCallbacks;
    HttpTransfer(std::string address, TransferManager* manager);
    static std::shared_ptr<HttpTransfer> Start(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                               ContentCheck check, TransferManager& manager, std::uint64_t maxBytes);
    void begin(TransferManager& manager);  // hands the transfer to the manager, or reads it now
    void finishOk();
    void finishNetworkError(std::string why);
    void finishHttpError(long status, std::string why);
    // Takes bytes of the body; false (with the reason kept) when the transfer must end.
    bool deliver(const char* data, std::size_t size);
    // Why deliver() refused, or "" when it did not.
    std::string refusal() const;
    // The end of an HTTP download once its writer is through: the check, then the rename.
    void finishWritten();
    // Gives up the download's writing: the file is removed, or kept as a partial one.
    void dropJob(bool keepPartial);

    std::string address_;
    TransferManager* manager_;
    void* easy_ = nullptr;  // the curl handle while an HTTP transfer runs
    std::string content_;
    std::string error_;
    std::string statusLine_;
    long status_ = 0;
    bool done_ = false;
    bool httpError_ = false;
    bool networkError_ = false;
    char curlError_[256] = {};
    std::unique_ptr<files::PendingFile> file_;  // a download's file until it is committed
    ContentCheck check_;
    bool hold_ = false;                          // DownloadHeld: a checked file waits for commitHeld()
    std::unique_ptr<files::PendingFile> held_;   // that file
    std::unique_ptr<Sha256> digest_;  // of what arrived, while a check waits for it
    bool contentRefused_ = false;
    std::uint64_t received_ = 0;
    std::uint64_t limit_ = 0;  // the size limit when the transfer started
    enum class Refused { No, TooLarge, OutOfMemory, WriteFailed, BadRange, BadAnswer } refused_ = Refused::No;
    std::string badAnswer_;  // why the answer's framing or coding is refused (Refused::BadAnswer)
    // An HTTP download: written by the manager's writer.
    std::shared_ptr<DownloadJob> job_;
    bool begun_ = false;     // the writer was told whether to keep the kept bytes
    bool paused_ = false;    // held back while the writer catches up
    bool finishing_ = false; // curl is done; waiting for the writer
    enum class Outcome { Ok, HttpError, NetworkError } outcome_ = Outcome::Ok;
    std::string outcomeWhy_;
    // Resumption: the range asked for, the validator it was guarded by, the whole size noted.
    bool resuming_ = false;
    bool resumedAnswer_ = false;  // the server continued the kept bytes
    std::uint64_t kept_ = 0;
    std::uint64_t noteTotal_ = 0;
    std::string ifRange_;
    void* headers_ = nullptr;  // the request's extra header lines (a curl_slist)
    // Headers of the latest answer.
    std::string etag_, lastModified_, contentRange_, contentEncoding_, contentLength_;
    bool lengthsDiffer_ = false;  // two Content-Length values that are not the same number
    // Undoes the answer's content coding; null for an answer in no coding.
    std::unique_ptr<BodyDecoder> decoder_;
    std::string writeError_;
    std::shared_ptr<ZipPackage> package_;  // keeps the package open while the transfer lives
    // Stall watch: when the latest byte arrived, and how many there were then; the deadline.
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastData_;
    long long lastReceived_ = -1;
    bool stalled_ = false;
    bool overDeadline_ = false;
};

}  // namespace hm
