#include "platform/transfer/transfer_manager.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/transfer/curl_loader.h"
#include "platform/transfer/http_transfer.h"
#include "platform/transfer/zip_package.h"

namespace hm {

namespace {

// The status line when it names the status (it is server text: cut and escaped for the log and
// the player), otherwise a plain text with the status.
std::string httpErrorText(long status, const std::string& statusLine) {
    const std::string code = std::to_string(status);
    if (statusLine.rfind("HTTP/", 0) == 0 && statusLine.find(" " + code) != std::string::npos)
        return logSafe(statusLine, 120);
    return "HTTP error " + code;
}

}  // namespace

// Kept outside the unnamed namespace: it touches the transfer's private state.
struct TransferCallbacks {
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<HttpTransfer*>(user);
        long status = 0;
        if (t->easy_) curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) return size * count;  // an error page is not content: not kept, not counted
        return t->deliver(data, size * count) ? size * count : 0;  // 0 ends the transfer
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<HttpTransfer*>(user);
        std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {  // a status line (again after a redirect)
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
            t->statusLine_ = std::string(line);
        } else if (line == "\r\n" || line == "\n") {  // end of the headers
            if (t->easy_ && !announcedFits(*t, static_cast<CURL*>(t->easy_))) return 0;  // ends the transfer
        }
        return size * count;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
        auto* t = static_cast<HttpTransfer*>(user);
        auto now = std::chrono::steady_clock::now();
        if (received != t->lastReceived_) {
            t->lastReceived_ = received;
            t->lastData_ = now;
        }
        auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
        if (ms(now - t->started_) >= t->manager_->settings.deadlineMs) {
            t->overDeadline_ = true;
            return 1;
        }
        auto idle = ms(now - t->lastData_);
        if (idle >= t->manager_->settings.stallTimeoutMs) {
            t->stalled_ = true;
            return 1;  // ends the transfer
        }
        return 0;
    }

    // Refuses an announced length over the limit before any byte of the body; an answer kept in
    // memory gets room for what is announced, within reason (the announcement may lie).
    static bool announcedFits(HttpTransfer& t, CURL* easy) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) return true;
        if (static_cast<std::uint64_t>(length) > t.limit_) {
            t.refused_ = HttpTransfer::Refused::TooLarge;
            return false;
        }
        constexpr std::size_t kMaxReserve = std::size_t{16} << 20;
        if (!t.file_ && t.content_.capacity() < static_cast<std::size_t>(length)) {
            try {
                t.content_.reserve(std::min(static_cast<std::size_t>(length), kMaxReserve));
            } catch (const std::bad_alloc&) {
            }
        }
        return true;
    }
};


// libcurl is loaded, and the multi handle made, by the first HTTP transfer (curl_loader.h).
TransferManager::TransferManager() = default;

TransferManager::~TransferManager() { closeHandles(); }

void TransferManager::closeHandles() {
    auto running = running_;
    for (auto& [easy, t] : running) cancel(*t);
    for (void* e : idle_) curl_easy_cleanup(static_cast<CURL*>(e));
    idle_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
}

void TransferManager::closeConnections() {
    auto running = running_;
    for (auto& [easy, t] : running) {
        cancel(*t);
        t->finishNetworkError("the transfer was ended because its connections were closed");
    }
    closeHandles();
}

TransferManager& TransferManager::shared() {
    static TransferManager manager;
    return manager;
}

void TransferManager::startHttp(HttpTransfer& t) {
    if (!multi_) {
        std::string why;
        if (!loadCurl(why) || !(multi_ = curl_multi_init())) {
            t.finishNetworkError("cannot start a transfer of " + logSafe(t.address_, 400) + ": " +
                                 (why.empty() ? "libcurl refused a multi handle" : why));
            return;
        }
    }
    CURL* easy = nullptr;
    if (!idle_.empty()) {
        easy = static_cast<CURL*>(idle_.back());
        idle_.pop_back();
        curl_easy_reset(easy);
    } else {
        easy = curl_easy_init();
    }
    if (!easy) {
        t.finishNetworkError("cannot start a transfer of " + t.address_);
        return;
    }
    t.curlError_[0] = '\0';
    t.started_ = t.lastData_ = std::chrono::steady_clock::now();
    t.lastReceived_ = -1;
    curl_easy_setopt(easy, CURLOPT_URL, t.address_.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TransferCallbacks::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, TransferCallbacks::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.curlError_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, TransferCallbacks::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Hollowmere");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    CURLMcode rc = curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    if (rc != CURLM_OK) {
        curl_easy_cleanup(easy);
        t.finishNetworkError(std::string("cannot start a transfer of ") + t.address_ + ": " + curl_multi_strerror(rc));
        return;
    }
    t.easy_ = easy;
    running_[easy] = &t;
}

void TransferManager::cancel(HttpTransfer& t) {
    if (!t.easy_) return;
    CURL* easy = static_cast<CURL*>(t.easy_);
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    running_.erase(easy);
    t.easy_ = nullptr;
    // A handle whose transfer was cut short may hold a half-used connection: do not reuse it.
    curl_easy_cleanup(easy);
}

std::size_t TransferManager::pump() {
    if (running_.empty()) return 0;
    std::size_t finished = 0;
    CURLM* multi = static_cast<CURLM*>(multi_);
    int still = 0;
    curl_multi_perform(multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        auto it = running_.find(easy);
        if (it == running_.end()) continue;
        HttpTransfer& t = *it->second;
        CURLcode result = msg->data.result;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(multi, easy);
        running_.erase(it);
        t.easy_ = nullptr;
        idle_.push_back(easy);
        t.status_ = status;
        ++finished;
        if (result == CURLE_OK && status != 200) {
            // Only a final 200 delivers the resource: a redirect without a target, "not
            // modified", "no content" or a partial answer is not the file that was asked for.
            t.finishHttpError(status, httpErrorText(status, t.statusLine_));
        } else if (result != CURLE_OK) {
            std::string why;
            if (!t.refusal().empty())
                why = t.refusal();
            else if (t.overDeadline_)
                why = "the transfer did not finish within " + std::to_string(settings.deadlineMs) + " ms";
            else if (t.stalled_)
                why = "no data received for " + std::to_string(settings.stallTimeoutMs) + " ms";
            else
                why = t.curlError_[0] ? t.curlError_ : curl_easy_strerror(result);
            t.finishNetworkError(why + " (" + logSafe(t.address_, 400) + ")");
        } else {
            t.finishOk();
        }
    }
    return finished;
}

void TransferManager::waitAndPump(std::chrono::steady_clock::time_point deadline, bool untilOneFinishes) {
    using clock = std::chrono::steady_clock;
    CURLM* multi = static_cast<CURLM*>(multi_);
    for (auto now = clock::now(); now < deadline; now = clock::now()) {
        if (running_.empty()) {
            if (untilOneFinishes) return;
            std::this_thread::sleep_until(deadline);
            return;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // libcurl's own timers (connect, retransmit) are honoured by its poll; at least 1 ms so
        // that a deadline less than a millisecond away does not spin.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(1, left)), nullptr);
        if (pump() > 0 && untilOneFinishes) return;
    }
}

void TransferManager::readLocal(HttpTransfer& t, const std::string& path) {
    if (files::isDirectory(path)) {
        t.finishNetworkError("cannot read " + path + ": it is a folder");
        return;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        t.finishNetworkError("cannot open " + path + ": " + std::strerror(errno));
        return;
    }
    std::vector<char> buffer(1 << 20);
    std::string why;
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot read " + path + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        if (!t.deliver(buffer.data(), static_cast<std::size_t>(n))) {
            why = t.refusal() + " (" + path + ")";
            break;
        }
    }
    ::close(fd);
    if (why.empty())
        t.finishOk();
    else
        t.finishNetworkError(why);
}

void TransferManager::readZipEntry(HttpTransfer& t, const std::string& package, const std::string& entry,
                                   std::shared_ptr<ZipPackage>& keepOpen) {
    std::shared_ptr<ZipPackage> zip;
    if (auto it = packages_.find(package); it != packages_.end()) zip = it->second.lock();
    std::string error;
    if (!zip) {
        zip = ZipPackage::open(package, error);
        if (!zip) {
            t.finishNetworkError(error);
            return;
        }
        packages_[package] = zip;
    }
    if (!zip->read(entry, [&t](const char* data, std::size_t size) { return t.deliver(data, size); }, error)) {
        t.finishNetworkError(error.empty() ? t.refusal() + " (" + entry + " of " + package + ")" : error);
        return;
    }
    keepOpen = zip;
    t.finishOk();
}

}  // namespace hm
