// Writes the bodies of HTTP downloads into their files on one worker thread, so that the main
// thread only copies the bytes as they arrive: the worker writes them, starts their write-back as
// it goes (so the flush at the end has little left), hashes them when a check needs it, and
// flushes the file when the body is whole. The main thread then renames it, or learns why not.
// Each download is a job; the main thread hands it work and looks at its state between frames.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace hm {

class Sha256;
namespace files {
class PendingFile;
}

class DownloadWriter;

class DownloadJob : public std::enable_shared_from_this<DownloadJob> {
public:
    ~DownloadJob();

    // Main thread. The first call: keep the first `keep` bytes the file holds (hashed first, when
    // digesting) or start over (0), and write `note` beside the file when it is not empty.
    void begin(std::uint64_t keep, std::string note);
    void write(const char* data, std::size_t size);  // buffered; handed to the worker in pieces
    void finish();                                   // the body is whole: write the rest and flush
    // Drops what is not written yet; the file is removed, or kept for a resumption when `keep`
    // (and a note stands beside it).
    void abandon(bool keep);
    // Waits until the worker is through with the job.
    void wait();

    // Any thread.
    bool over() const;        // finish() or abandon() carried out
    std::string error() const;  // why writing failed; "" while it did not
    std::size_t backlog() const;  // bytes handed over and not yet written

    bool resumable() const { return resumable_; }
    const std::string& target() const { return target_; }

    // Main thread, once over() after finish() without error.
    std::unique_ptr<files::PendingFile> takeFile();
    std::uint64_t fileSize() const;  // the whole file's size
    std::string sha256() const;      // the whole file's digest, when digesting

private:
    friend class DownloadWriter;
    DownloadJob(DownloadWriter& writer, std::unique_ptr<files::PendingFile> file, bool digest);
    void handOver();

    DownloadWriter& writer_;
    const bool resumable_;
    const std::string target_;
    std::string staging_;  // main thread only: what is not handed over yet
    // Everything below is guarded by the writer's mutex, except the file and the digest, which
    // belong to the worker until over() (and to the main thread before begin()).
    std::unique_ptr<files::PendingFile> file_;
    std::unique_ptr<Sha256> digest_;
    std::string sha256_;
    std::uint64_t fileSize_ = 0;
    std::size_t backlog_ = 0;
    std::string error_;
    bool abandoned_ = false;
    bool over_ = false;
};

class DownloadWriter {
public:
    // `wake` is called on the worker (under the writer's lock) when a job is over or its backlog
    // has shrunk, so that a main thread waiting on sockets looks again.
    explicit DownloadWriter(std::function<void()> wake);
    ~DownloadWriter();  // carries out what is queued, then stops the worker
    DownloadWriter(const DownloadWriter&) = delete;
    DownloadWriter& operator=(const DownloadWriter&) = delete;

    std::shared_ptr<DownloadJob> start(std::unique_ptr<files::PendingFile> file, bool digest);
    void setWake(std::function<void()> wake);

    // Bytes handed over and not yet written past which a download is held back.
    static constexpr std::size_t kMaxBacklog = std::size_t{32} << 20;

private:
    friend class DownloadJob;
    struct Work {
        enum class Kind { Begin, Write, Finish, Abandon } kind;
        std::shared_ptr<DownloadJob> job;
        std::string data;  // the bytes, or the note
        std::uint64_t keep = 0;
    };
    void post(Work work);
    void run();
    void carryOut(Work& work);

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the worker's
    std::condition_variable done_;  // a job's waiter's
    std::deque<Work> queue_;
    std::function<void()> wakeMain_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace hm
