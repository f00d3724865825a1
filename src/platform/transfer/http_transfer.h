// An HTTP GET transfer: one object per GET of an "http://", "https://", "file://" or
// "jar:file://<package>!/<entry>" address, or a plain file path. It delivers the whole content
// (as text or as bytes) or reports why not:
//   error()          empty when all went well, otherwise a text for the log and the player
//   isHttpError()    the server's final answer was not a 200 (any other status, redirects
//                    without a target, 204, 206 and 304 included); the body is not content
//   isNetworkError() the content could not be had: no connection, refused, reset, timed out,
//                    a truncated body, a missing file or entry, a bad address
// HTTP transfers run on the process's transfer manager: handed to libcurl when created, moved on
// at the start of every frame and while the frame loop waits for the next frame; file and
// package reads are done when the transfer is created. A stepwise task
// waits for one with `co_await *transfer`; it resumes in the first frame after it finished.
// release() ends the transfer early and frees its content.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/tasks/task.h"

namespace hm {

class TransferManager;
class ZipPackage;

class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
public:
    // Starts a GET on the process's transfer manager.
    static std::shared_ptr<HttpTransfer> Get(const std::string& address);
    static std::shared_ptr<HttpTransfer> Get(const std::string& address, TransferManager& manager);

    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    const std::string& address() const { return address_; }
    bool isDone() const { return done_; }
    const std::string& text() const { return content_; }
    std::vector<std::uint8_t> bytes() const { return {content_.begin(), content_.end()}; }
    std::size_t size() const { return content_.size(); }
    const std::string& error() const { return error_; }
    bool isHttpError() const { return httpError_; }
    bool isNetworkError() const { return networkError_; }
    long responseCode() const { return status_; }

    // Ends the transfer if it is still running and frees its content.
    void release();

    WaitUntil operator co_await() const;

private:
    friend class TransferManager;
    friend struct TransferCallbacks;
    HttpTransfer(std::string address, TransferManager* manager) : address_(std::move(address)), manager_(manager) {}
    void finishOk();
    void finishNetworkError(std::string why);
    void finishHttpError(long status, std::string why);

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
    std::shared_ptr<ZipPackage> package_;  // keeps the package open while the transfer lives
    // Stall watch: when the latest byte arrived, and how many there were then.
    std::chrono::steady_clock::time_point lastData_;
    long long lastReceived_ = -1;
    bool stalled_ = false;
};

}  // namespace hm
