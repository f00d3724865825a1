#include "platform/transfer/http_transfer.h"

#include "platform/system/confined_folder.h"
#include "platform/system/log.h"
#include "platform/system/signature.h"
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

std::shared_ptr<HttpTransfer> HttpTransfer::Download(const std::string& address, std::unique_ptr<files::PendingFile> into,
                                                     ContentCheck check, TransferManager& manager) {
    std::shared_ptr<HttpTransfer> t(new HttpTransfer(address, &manager));
    t->file_ = std::move(into);
    if (check) {
        t->check_ = std::move(check);
        t->digest_ = std::make_unique<Sha256>();
    }
    t->limit_ = manager.settings.maxBodyBytes;
    TransferAddress a = parseTransferAddress(address);
    switch (a.kind) {
        case TransferAddress::Kind::Http:
            manager.startHttp(*t);
            // Sent now rather than at the next frame's pump: a small file can then arrive while
            // the main thread waits for the next frame.
            manager.pump();
            break;
        case TransferAddress::Kind::File: manager.readLocal(*t, a.path); break;
        case TransferAddress::Kind::ZipEntry: manager.readZipEntry(*t, a.path, a.entry, t->package_); break;
        case TransferAddress::Kind::Invalid:
            t->finishNetworkError("bad address " + logQuote(address) + ": " + a.problem);
            break;
    }
    return t;
}

HttpTransfer::HttpTransfer(std::string address, TransferManager* manager)
    : address_(std::move(address)), manager_(manager) {}

HttpTransfer::~HttpTransfer() {
    if (easy_ && manager_) manager_->cancel(*this);
}

void HttpTransfer::release() {
    if (easy_ && manager_) manager_->cancel(*this);
    if (!done_) finishNetworkError("the transfer was released before it finished");
    content_.clear();
    content_.shrink_to_fit();
    file_.reset();
    package_.reset();
}

bool HttpTransfer::deliver(const char* data, std::size_t size) {
    if (received_ + size > limit_) {
        refused_ = Refused::TooLarge;
        return false;
    }
    try {
        if (file_)
            file_->write(data, size);
        else
            content_.append(data, size);
        if (digest_) digest_->update(data, size);
    } catch (const std::bad_alloc&) {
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
            networkError_ = false;
            contentRefused_ = true;
            return;
        }
    }
    if (file_) {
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

void HttpTransfer::finishNetworkError(std::string why) {
    done_ = true;
    networkError_ = true;
    error_ = std::move(why);
    content_.clear();
    file_.reset();  // the temporary file goes with it
}

void HttpTransfer::finishHttpError(long status, std::string why) {
    done_ = true;
    httpError_ = true;
    status_ = status;
    error_ = std::move(why);
    content_.clear();
    file_.reset();
}

}  // namespace hm
