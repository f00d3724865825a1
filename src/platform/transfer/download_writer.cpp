/*
 * Moves file writing off the main thread through one queue: a job's calls become work items,
 * post() queues them under the writer's mutex, and run() takes them off in order and lets
 * carryOut() do the file work with the mutex released. A job goes from begin() through write() to
 * finish() or abandon(); the worker then sets over_, and the results can be read back. The first
 * error stays in the job and makes the worker skip its later work. Jobs lock the mutex of their
 * writer, so the writer has to outlive their use.
 */
#include "platform/transfer/download_writer.h"

#include "platform/system/confined_folder.h"
#include "platform/system/signature.h"

namespace hm {

namespace {
// Pieces of this size go to the worker; write-back is started every few of them.
constexpr std::size_t kPiece = std::size_t{256} << 10;
constexpr std::uint64_t kFlushEvery = std::uint64_t{1} << 20;
}  // namespace

// resumable_ and target_ are read from the file before it is moved away. This depends on the class
// declaring both ahead of file_, since members are initialised in that order.
DownloadJob::DownloadJob(DownloadWriter& writer, std::unique_ptr<files::PendingFile> file, bool digest)
    : writer_(writer), resumable_(file->resumable()), target_(file->target()), file_(std::move(file)) {
    if (digest) digest_ = std::make_unique<Sha256>();
}

DownloadJob::~DownloadJob() = default;

void DownloadJob::begin(std::uint64_t keep, std::string note) {
    writer_.post({DownloadWriter::Work::Kind::Begin, shared_from_this(), std::move(note), keep});
}

void DownloadJob::write(const char* data, std::size_t size) {
    staging_.append(data, size);
    if (staging_.size() >= kPiece) handOver();
}

void DownloadJob::handOver() {
    if (staging_.empty()) return;
    std::string piece;
    piece.swap(staging_);
    // The swap left staging_ without its buffer. The new one has room for a full piece plus 16
    // KiB, so an append of up to that size that crosses the threshold does not reallocate.
    staging_.reserve(kPiece + (std::size_t{16} << 10));
    writer_.post({DownloadWriter::Work::Kind::Write, shared_from_this(), std::move(piece), 0});
}

void DownloadJob::finish() {
    handOver();
    writer_.post({DownloadWriter::Work::Kind::Finish, shared_from_this(), {}, 0});
}

void DownloadJob::abandon(bool keep) {
    staging_.clear();
    {
        std::lock_guard lock(writer_.mutex_);
        if (over_) return;
        // Set before the Abandon item is queued, so that this job's writes still waiting in the
        // queue are skipped.
        abandoned_ = true;
    }
    writer_.post({DownloadWriter::Work::Kind::Abandon, shared_from_this(), {}, keep ? 1u : 0u});
}

void DownloadJob::wait() {
    std::unique_lock lock(writer_.mutex_);
    writer_.done_.wait(lock, [&] { return over_; });
}

bool DownloadJob::over() const {
    std::lock_guard lock(writer_.mutex_);
    return over_;
}

std::string DownloadJob::error() const {
    std::lock_guard lock(writer_.mutex_);
    return error_;
}

std::size_t DownloadJob::backlog() const {
    std::lock_guard lock(writer_.mutex_);
    return backlog_;
}

std::unique_ptr<files::PendingFile> DownloadJob::takeFile() {
    std::lock_guard lock(writer_.mutex_);
    return std::move(file_);
}

std::uint64_t DownloadJob::fileSize() const {
    std::lock_guard lock(writer_.mutex_);
    return fileSize_;
}

std::string DownloadJob::sha256() const {
    std::lock_guard lock(writer_.mutex_);
    return sha256_;
}

DownloadWriter::DownloadWriter(std::function<void()> wake) : wakeMain_(std::move(wake)) {
    worker_ = std::thread([this] { run(); });
}

DownloadWriter::~DownloadWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// run() calls the wake function with this mutex held, so once setWake() returns the old function
// is neither running nor called again. For the same reason a wake function must not call anything
// that locks the mutex, such as over() or backlog(): it would deadlock.
void DownloadWriter::setWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wakeMain_ = std::move(wake);
}

std::shared_ptr<DownloadJob> DownloadWriter::start(std::unique_ptr<files::PendingFile> file, bool digest) {
    // Owned by a shared_ptr from the start, because begin() and the later calls use
    // shared_from_this() to keep the job alive while its work is queued.
    std::shared_ptr<DownloadJob> job(new DownloadJob(*this, std::move(file), digest));
    return job;
}

void DownloadWriter::post(Work work) {
    {
        std::lock_guard lock(mutex_);
        work.job->backlog_ += work.data.size();
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void DownloadWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, with nothing left
        Work work = std::move(queue_.front());
        queue_.pop_front();
        DownloadJob& job = *work.job;
        // Skipped work still passes through the accounting below, so a job that failed early
        // becomes over when its Finish or Abandon comes up, and wait() returns.
        const bool skip = job.over_ || (job.abandoned_ && work.kind != Work::Kind::Abandon) || !job.error_.empty();
        const std::size_t bytes = work.kind == Work::Kind::Write ? work.data.size() : 0;
        lock.unlock();
        std::string error;
        if (!skip) {
            try {
                carryOut(work);
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        lock.lock();
        // Takes off what post() added, whether the bytes were written or skipped; for a Begin that
        // is the length of the note.
        job.backlog_ -= std::min(job.backlog_, work.kind == Work::Kind::Begin ? work.data.size() : bytes);
        if (!error.empty() && job.error_.empty()) job.error_ = std::move(error);
        const bool ends = work.kind == Work::Kind::Finish || work.kind == Work::Kind::Abandon;
        if (ends && !job.over_) {
            job.over_ = true;
            if (work.kind == Work::Kind::Abandon || !job.error_.empty()) job.file_.reset();  // removes it, or keeps a partial one
            done_.notify_all();
        }
        // The main thread looks again when a job is over, and when a held-back one may go on.
        if (wakeMain_ && (ends || job.backlog_ < kMaxBacklog / 2)) wakeMain_();
    }
}

// On the worker, without the lock: the job's file and digest are the worker's now.
void DownloadWriter::carryOut(Work& work) {
    DownloadJob& job = *work.job;
    files::PendingFile& file = *job.file_;
    switch (work.kind) {
        case Work::Kind::Begin:
            file.keepFirst(work.keep);
            if (job.digest_ && file.size() > 0)
                file.readKept([](void* d, const char* data, std::size_t size) { static_cast<Sha256*>(d)->update(data, size); },
                              job.digest_.get());
            if (!work.data.empty()) file.writeNote(work.data);
            break;
        case Work::Kind::Write: {
            const std::uint64_t before = file.size();
            file.write(work.data.data(), work.data.size());
            if (job.digest_) job.digest_->update(work.data.data(), work.data.size());
            // True when the write crossed a multiple of 1 MiB: from 900 KiB to 1156 KiB the
            // quotient goes from 0 to 1. Comparing quotients works for pieces of uneven size,
            // which would seldom end exactly on a multiple.
            if (file.size() / kFlushEvery != before / kFlushEvery) file.startFlush();
            break;
        }
        case Work::Kind::Finish: {
            file.flush();
            std::string sha = job.digest_ ? job.digest_->hex() : std::string();
            // Locked only after the slow flush, so the main thread is not held up by the disk.
            // Both results are stored before run() sets over_, so whoever sees over() return true
            // reads their final values.
            std::lock_guard lock(mutex_);
            job.fileSize_ = file.size();
            job.sha256_ = std::move(sha);
            break;
        }
        case Work::Kind::Abandon:
            // For this kind `keep` is a flag, not a byte count: 0 discards the file, and with 1
            // run() only lets go of it.
            if (work.keep == 0) file.discard();
            break;
    }
}

}  // namespace hm
