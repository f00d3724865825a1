// Lets a stepwise task's transfers run ahead of its steps: up to `depth` transfers of the files the
// task will take next are started early and kept, by a key the task chooses (a file's path), until
// its step takes them. What a transfer fetched ahead holds stays its own until then: a download's
// file waits in its temporary file (HttpTransfer::DownloadHeld) and is renamed by the step. What is
// never taken (the task ends, the file was had otherwise) is released, as an unfinished transfer.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace hm {

class HttpTransfer;

class PrefetchWindow {
public:
    explicit PrefetchWindow(std::size_t depth) : depth_(depth) {}
    ~PrefetchWindow();
    PrefetchWindow(const PrefetchWindow&) = delete;
    PrefetchWindow& operator=(const PrefetchWindow&) = delete;

    std::size_t depth() const { return depth_; }
    // Room for one more transfer ahead.
    bool room() const { return ahead_.size() < depth_; }
    std::size_t ahead() const { return ahead_.size(); }
    // Whether a transfer for `key` was started ahead and is not taken yet.
    bool holds(const std::string& key) const { return ahead_.count(key) != 0; }

    // Starts `start()` ahead for `key` when there is room, no transfer for that key is ahead and
    // the key is not the step's own (taken last); true when one was started. A start that gives no
    // transfer (the file cannot be prepared) starts nothing: the step finds out for itself.
    bool offer(const std::string& key, const std::function<std::shared_ptr<HttpTransfer>()>& start);
    // The step's transfer for `key`: the one started ahead, or nullptr (the step starts its own).
    // The key is the step's until the next take(), so no second transfer for it starts meanwhile.
    std::shared_ptr<HttpTransfer> take(const std::string& key);
    // Releases what was started ahead for `key` (the file was had otherwise).
    void drop(const std::string& key);
    void clear();

private:
    std::size_t depth_;
    std::map<std::string, std::shared_ptr<HttpTransfer>> ahead_;
    std::string step_;
    bool stepping_ = false;
};

}  // namespace hm
