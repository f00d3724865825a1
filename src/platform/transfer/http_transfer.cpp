#include "platform/transfer/http_transfer.h"

#include "platform/transfer/transfer_address.h"
#include "platform/transfer/transfer_manager.h"
#include "platform/transfer/zip_package.h"

namespace hm {

std::shared_ptr<HttpTransfer> HttpTransfer::Get(const std::string& address) {
    return Get(address, TransferManager::shared());
}

std::shared_ptr<HttpTransfer> HttpTransfer::Get(const std::string& address, TransferManager& manager) {
    std::shared_ptr<HttpTransfer> t(new HttpTransfer(address, &manager));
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
        case TransferAddress::Kind::Invalid: t->finishNetworkError("bad address \"" + address + "\": " + a.problem); break;
    }
    return t;
}

HttpTransfer::~HttpTransfer() {
    if (easy_ && manager_) manager_->cancel(*this);
}

void HttpTransfer::release() {
    if (easy_ && manager_) manager_->cancel(*this);
    if (!done_) finishNetworkError("the transfer was released before it finished");
    content_.clear();
    content_.shrink_to_fit();
    package_.reset();
}

WaitUntil HttpTransfer::operator co_await() const {
    // The wait holds the transfer alive, so a task may await a temporary.
    auto self = shared_from_this();
    return waitUntil([self] { return self->isDone(); });
}

void HttpTransfer::finishOk() { done_ = true; }

void HttpTransfer::finishNetworkError(std::string why) {
    done_ = true;
    networkError_ = true;
    error_ = std::move(why);
    content_.clear();
}

void HttpTransfer::finishHttpError(long status, std::string why) {
    done_ = true;
    httpError_ = true;
    status_ = status;
    error_ = std::move(why);
    content_.clear();
}

}  // namespace hm
