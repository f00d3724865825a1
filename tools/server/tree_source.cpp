/*
 * Resolves a folder or URL to one base address at construction, then fetches files one at a time
 * through a shared transfer manager, blocking the caller until each transfer ends.
 */
#include "tools/server/tree_source.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/transfer/http_transfer.h"
#include "platform/transfer/transfer_manager.h"

namespace hm {

TreeSource::TreeSource(std::string root, const std::string& caFile)
    : root_(std::move(root)), manager_(std::make_unique<TransferManager>()) {
    manager_->settings.caFile = caFile;
    http_ = root_.rfind("http://", 0) == 0 || root_.rfind("https://", 0) == 0;
    // A folder given relative to the working directory is read from there, whatever reads it.
    if (!http_ && !root_.empty() && root_.find("://") == std::string::npos && root_.front() != '/') {
        std::error_code ec;
        // On failure the root stays as given instead of throwing; from /srv, "out/../tree" becomes
        // "/srv/tree".
        if (auto absolute = std::filesystem::absolute(root_, ec); !ec) root_ = absolute.lexically_normal().string();
    }
    base_ = root_;
    if (base_.empty() || base_.back() != '/') base_ += '/';
}

// Defined here because the header only forward-declares TransferManager, and unique_ptr needs the
// complete type to delete it.
TreeSource::~TreeSource() = default;

Fetched TreeSource::fetch(const std::string& relative) {
    auto t = HttpTransfer::Get(base_ + relative, *manager_);
    while (!t->isDone()) {
        manager_->pump();
        // The second check avoids a sleep once pump() has finished the transfer.
        if (!t->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Fetched f;
    f.ok = t->error().empty();
    if (f.ok)
        f.content = t->text();
    else
        f.error = t->error();
    t->release();
    return f;
}

}  // namespace hm
