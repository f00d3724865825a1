/*
 * Carries one GET from its address to a final state. Get() and Download() lead to Start(), while
 * DownloadHeld() does its own set-up, and begin() then picks the source by the kind of address.
 * Body bytes come in through deliver(), which passes them to the download job, the file or the
 * text in memory. A good end goes through finishOk(), or through finishWritten() when a job wrote
 * the file; both run the content check before the commit. Every end sets done_, and a failure also
 * clears the content.
 */
#include "platform/transfer/http_transfer.h"

#include <algorithm>
#include "platform/transfer/body_coding.h"

#include "platform/system/confined_folder.h"
#include "platform/system/log.h"
#include "platform/system/signature.h"
#include "platform/transfer/download_writer.h"
#include "platform/transfer/transfer_address.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/transfer/zip_package.h"

namespace hm {

std::shared_ptr<HttpTransfer> HttpTransfer::Get(const std::string& address) {
    return Get(address, TransferManager::shared());
}

std::shared_ptr<HttpTransfer> HttpTransfer::Get(const std::string& address, TransferManager& manager) {
    return Download(address, nullptr, nullptr, manager);
}

std::shared_ptr<HttpTransfer> HttpTransfer::Download(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                                     ContentCheck check) {
    return Download(address, std::move(into), std::move(check), TransferManager::shared());
}

std::shared_ptr<HttpTransfer> HttpTransfer::Get(const std::string& address, std::uint64_t maxBytes) {
    return Start(address, nullptr, nullptr, TransferManager::shared(), maxBytes);
}

std::shared_ptr<HttpTransfer> HttpTransfer::Download(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                                     ContentCheck check, TransferManager& manager) {
    return Start(address, std::move(into), std::move(check), manager, manager.settings.maxBodyBytes);
}

std::shared_ptr<HttpTransfer> HttpTransfer::Start(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                                  ContentCheck check, TransferManager& manager, std::uint64_t maxBytes) {
    std::shared_ptr<HttpTransfer> t(new HttpTransfer(address, &manager));
    t->file_ = std::move(into);
    if (check) {
        t->check_ = std::move(check);
        t->digest_ = std::make_unique<Sha256>();
    }
    // A caller can lower the manager's limit but not raise it: with a manager limit of 1000000,
    // 4096 gives 4096 and 2000000 gives 1000000.
    t->limit_ = std::min(maxBytes, manager.settings.maxBodyBytes);
    t->begin(manager);
    return t;
}

// The file, check, limit and hold flag must be set before this call, because the transfer can
// already end inside it: a bad address is finished here, so its caller gets back a transfer that
// is done.
void HttpTransfer::begin(TransferManager& manager) {
    TransferAddress a = parseTransferAddress(address_);
    switch (a.kind) {
        case TransferAddress::Kind::Http:
            manager.startHttp(*this);
            // Sent now rather than at the next frame's pump: a small file can then arrive while
            // the main thread waits for the next frame.
            manager.pump();
            break;
        case TransferAddress::Kind::File: manager.readLocal(*this, a.path); break;
        case TransferAddress::Kind::ZipEntry: manager.readZipEntry(*this, a.path, a.entry, package_); break;
        case TransferAddress::Kind::Invalid:
            finishNetworkError("bad address " + logQuote(address_) + ": " + a.problem);
            break;
    }
}

std::shared_ptr<HttpTransfer> HttpTransfer::DownloadHeld(const std::string& address,
                                                         std::unique_ptr<files::PendingFile> into, ContentCheck check) {
    TransferManager& manager = TransferManager::shared();
    std::shared_ptr<HttpTransfer> t(new HttpTransfer(address, &manager));
    // Set ahead of begin(), since a transfer that ends within begin() would otherwise commit its
    // file at once.
    t->hold_ = true;
    t->file_ = std::move(into);
    if (check) {
        t->check_ = std::move(check);
        t->digest_ = std::make_unique<Sha256>();
    }
    t->limit_ = manager.settings.maxBodyBytes;
    t->begin(manager);
    return t;
}

void HttpTransfer::commitHeld() {
    if (!held_) return;
    // Moved out first, so a second call finds nothing to commit, and the file object is gone when
    // this returns, whether or not the rename worked.
    std::unique_ptr<files::PendingFile> file = std::move(held_);
    try {
        file->commit();
    } catch (const std::exception& e) {
        finishNetworkError(e.what());
    }
}

HttpTransfer::HttpTransfer(std::string address, TransferManager* manager)
    : address_(std::move(address)), manager_(manager) {}

HttpTransfer::~HttpTransfer() {
    if (easy_ && manager_) manager_->cancel(*this);
    if (finishing_ && manager_) manager_->forget(*this);
    dropJob(/*keepPartial=*/true);
}

// Leaves the transfer done in every case. One that had already finished keeps its outcome and its
// size(), as received_ is not reset, but loses its text, and a held file can no longer be
// committed.
void HttpTransfer::release() {
    if (easy_ && manager_) manager_->cancel(*this);
    if (finishing_ && manager_) manager_->forget(*this);
    // What was written of a resumable file is kept, as a kill would leave it.
    dropJob(/*keepPartial=*/true);
    if (!done_) finishNetworkError("the transfer was released before it finished");
    content_.clear();
    content_.shrink_to_fit();
    file_.reset();
    held_.reset();
    package_.reset();
}

bool HttpTransfer::deliver(const char* data, std::size_t size) {
    // resumedAnswer_ counts as 0 or 1, so kept bytes weigh in only when the server continued them.
    // With a limit of 100, 60 kept, 30 received and 20 arriving, a resumed answer makes 110 and is
    // refused, while a fresh one makes 50 and passes. Reaching the limit exactly is allowed.
    if (kept_ * resumedAnswer_ + received_ + size > limit_) {
        refused_ = Refused::TooLarge;
        return false;
    }
    try {
        if (job_) {
            // The worker fails later than the write() that handed it the bytes, so its error is
            // noticed here, at a following delivery.
            if (std::string why = job_->error(); !why.empty()) {
                refused_ = Refused::WriteFailed;
                writeError_ = std::move(why);
                return false;
            }
            // The digest is not updated on this path, because the job hashes on the worker.
            // received_ then counts bytes handed to the job, which may not be on disk yet.
            job_->write(data, size);
            received_ += size;
            return true;
        }
        if (file_)
            file_->write(data, size);
        else
            content_.append(data, size);
        if (digest_) digest_->update(data, size);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so it has to be caught first to be told
        // apart from a failed write.
        refused_ = Refused::OutOfMemory;
        return false;
    } catch (const std::exception& e) {
        refused_ = Refused::WriteFailed;
        writeError_ = e.what();
        return false;
    }
    received_ += size;
    return true;
}

std::string HttpTransfer::refusal() const {
    switch (refused_) {
        case Refused::No: return {};
        case Refused::TooLarge: return "the answer is larger than the limit of " + std::to_string(limit_) + " bytes";
        case Refused::OutOfMemory: return "out of memory for the answer";
        case Refused::WriteFailed: return writeError_;
        case Refused::BadRange:
            return "the server's partial answer (" + logSafe(contentRange_, 80) + ") does not continue the kept " +
                   std::to_string(kept_) + " of " + std::to_string(noteTotal_) + " bytes";
        case Refused::BadAnswer: return badAnswer_;
    }
    return {};
}

WaitUntil HttpTransfer::operator co_await() const {
    // The wait holds the transfer alive, so a task may await a temporary.
    auto self = shared_from_this();
    return waitUntil([self] { return self->isDone(); });
}

void HttpTransfer::finishOk() {
    if (check_) {
        std::string why = check_(received_, digest_->hex());
        digest_.reset();
        if (!why.empty()) {
            finishNetworkError(std::move(why));
            // finishNetworkError() is used for its clean-up and its error text; the flags are then
            // changed, so that a refused content does not count as a network error.
            networkError_ = false;
            contentRefused_ = true;
            return;
        }
    }
    if (file_ && hold_) {
        held_ = std::move(file_);
    } else if (file_) {
        try {
            file_->commit();
        } catch (const std::exception& e) {
            finishNetworkError(e.what());
            return;
        }
        file_.reset();
    }
    done_ = true;
}

void HttpTransfer::dropJob(bool keepPartial) {
    if (!job_) return;
    job_->abandon(keepPartial);
    job_.reset();
}

// Expects the job to be over, since the worker owns the file until then. All results are read
// before job_ is let go, and with job_ empty the error paths below have no writing left to
// abandon.
void HttpTransfer::finishWritten() {
    finishing_ = false;
    std::string why = job_->error();
    std::unique_ptr<files::PendingFile> file = job_->takeFile();
    const std::uint64_t size = job_->fileSize();
    const std::string sha = job_->sha256();
    job_.reset();
    if (!why.empty() || !file) {
        finishNetworkError((why.empty() ? std::string("the file was not written") : why) + " (" + logSafe(address_, 400) + ")");
        return;
    }
    // Only a resumed file has a noted total to compare with. With 600 bytes kept of 1000 noted, a
    // file that ends at 950 is discarded, so that the next attempt does not build on it.
    if (resumedAnswer_ && size != noteTotal_) {
        file->discard();
        finishNetworkError("the resumed file has " + std::to_string(size) + " bytes instead of " + std::to_string(noteTotal_) +
                           " (" + logSafe(address_, 400) + ")");
        return;
    }
    if (check_) {
        // The size given here is the whole file's, kept bytes included, whereas finishOk() passes
        // the bytes received by this transfer.
        std::string refused = check_(size, sha);
        if (!refused.empty()) {
            // Neither kept nor resumed: the next attempt starts over.
            file->discard();
            finishNetworkError(std::move(refused));
            networkError_ = false;
            contentRefused_ = true;
            return;
        }
    }
    if (hold_) {
        held_ = std::move(file);
        done_ = true;
        return;
    }
    try {
        file->commit();
    } catch (const std::exception& e) {
        finishNetworkError(e.what());
        return;
    }
    done_ = true;
}

// A partial file may stay for a later resumption, as the bytes that did arrive are still good. The
// text is cleared, so text() never shows a cut-off body as content.
void HttpTransfer::finishNetworkError(std::string why) {
    dropJob(/*keepPartial=*/true);
    done_ = true;
    networkError_ = true;
    error_ = std::move(why);
    content_.clear();
    file_.reset();  // the temporary file goes with it
}

void HttpTransfer::finishHttpError(long status, std::string why) {
    // Unlike after a network error, the partial file is not asked to be kept.
    dropJob(/*keepPartial=*/false);
    done_ = true;
    httpError_ = true;
    status_ = status;
    error_ = std::move(why);
    content_.clear();
    file_.reset();
}

}  // namespace hm
