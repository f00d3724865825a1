/*
 * Keeps transfers started early in a map by key: offer() adds to it, take() moves one out to the
 * caller, drop() and clear() release what was not taken.
 */
#include "platform/transfer/prefetch_window.h"

#include "platform/transfer/http_transfer.h"

namespace hm {

PrefetchWindow::~PrefetchWindow() { clear(); }

bool PrefetchWindow::offer(const std::string& key, const std::function<std::shared_ptr<HttpTransfer>()>& start) {
    // Tested before start() runs, so a refused offer creates no transfer.
    if (!room() || holds(key) || (stepping_ && key == step_)) return false;
    std::shared_ptr<HttpTransfer> t = start();
    if (!t) return false;
    ahead_.emplace(key, std::move(t));
    return true;
}

std::shared_ptr<HttpTransfer> PrefetchWindow::take(const std::string& key) {
    step_ = key;
    stepping_ = true;
    auto it = ahead_.find(key);
    if (it == ahead_.end()) return nullptr;
    std::shared_ptr<HttpTransfer> t = std::move(it->second);
    // Erased without release(): the transfer is now the caller's, and its place is free for
    // another offer.
    ahead_.erase(it);
    return t;
}

void PrefetchWindow::drop(const std::string& key) {
    auto it = ahead_.find(key);
    if (it == ahead_.end()) return;
    it->second->release();
    ahead_.erase(it);
}

void PrefetchWindow::clear() {
    for (auto& [key, t] : ahead_) t->release();
    ahead_.clear();
    stepping_ = false;
}

}  // namespace hm
