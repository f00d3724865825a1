#include "platform/transfer/transfer_manager.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/system/confined_folder.h"
#include "platform/system/files.h"
#include "platform/system/log.h"
#include "platform/system/signature.h"
#include "platform/transfer/body_coding.h"
#include "platform/transfer/curl_loader.h"
#include "platform/transfer/download_writer.h"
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

// Answers smaller than this are fetched whole again rather than resumed.
constexpr std::uint64_t kResumeFloor = std::uint64_t{1} << 20;
constexpr std::string_view kNoteHead = "hollowmere partial 1";

bool headerIs(std::string_view line, std::string_view name, std::string& value) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i]))) return false;
    std::string_view v = line.substr(name.size() + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    value = std::string(v);
    return true;
}

// A validator from server text that may go back into a request header as it is.
bool usableValidator(const std::string& v) {
    if (v.empty() || v.size() > 200) return false;
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool parseNumber(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The note beside a partial file: which answer its bytes belong to.
std::string makeNote(const std::string& validator, std::uint64_t total, const std::string& target) {
    std::string note(kNoteHead);
    for (const std::string& line : {validator, std::to_string(total), target}) note.append("\n").append(line);
    return note.append("\n");
}

bool readNote(const std::string& note, const std::string& target, std::string& validator, std::uint64_t& total) {
    std::vector<std::string_view> lines;
    std::string_view rest = note;
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        if (nl == std::string_view::npos) return false;
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    if (lines.size() != 4 || lines[0] != kNoteHead || lines[3] != target) return false;
    validator = std::string(lines[1]);
    return usableValidator(validator) && parseNumber(lines[2], total) && total > 0;
}

}  // namespace

// Kept outside the unnamed namespace: it touches the transfer's private state.
struct TransferCallbacks {
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<HttpTransfer*>(user);
        long status = 0;
        if (t->easy_) curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_RESPONSE_CODE, &status);
        // An error page is not content: not kept, not counted.
        if (status != 200 && !(status == 206 && t->resumedAnswer_)) return size * count;
        if (t->job_) {
            if (!t->begun_) begin(*t, status);
            // Held back while the writer is far behind (a slow disk), so memory stays bounded.
            if (t->job_->backlog() > DownloadWriter::kMaxBacklog) {
                t->paused_ = true;
                return CURL_WRITEFUNC_PAUSE;
            }
        }
        if (!t->decoder_) return t->deliver(data, size * count) ? size * count : 0;  // 0 ends the transfer
        if (t->decoder_->feed(data, size * count, [t](const char* d, std::size_t n) { return t->deliver(d, n); }))
            return size * count;
        if (!t->decoder_->problem().empty()) refuse(*t, t->decoder_->problem());
        return 0;
    }

    static void refuse(HttpTransfer& t, std::string why) {
        if (t.refused_ != HttpTransfer::Refused::No) return;
        t.refused_ = HttpTransfer::Refused::BadAnswer;
        t.badAnswer_ = std::move(why);
    }

    // At the end of a final answer's headers: refuses an answer whose lengths differ, or whose
    // content coding the client cannot undo; otherwise sets up the decoding.
    static bool framingFits(HttpTransfer& t, long status) {
        if (t.lengthsDiffer_) {
            refuse(t, "the answer names different lengths (or no number) in its Content-Length headers");
            return false;
        }
        t.decoder_.reset();
        if (status != 200 && status != 206) return true;  // not content: its body is not read
        std::string problem;
        const BodyDecoder::Coding coding = BodyDecoder::codingOf(t.contentEncoding_, problem);
        if (problem.empty() && coding != BodyDecoder::Coding::Identity && status == 206)
            problem = "the partial answer is in a content coding, so its range does not count the file's bytes";
        if (!problem.empty()) {
            refuse(t, problem);
            return false;
        }
        if (coding != BodyDecoder::Coding::Identity) t.decoder_ = std::make_unique<BodyDecoder>(coding);
        return true;
    }

    // Tells the writer, at the final answer's headers, whether the kept bytes stay and what to
    // note; false when a partial answer does not continue them.
    static bool begin(HttpTransfer& t, long status) {
        t.begun_ = true;
        if (status == 206) {
            // "bytes <first>-<last>/<whole>" continuing exactly where the kept bytes end.
            std::string_view range = t.contentRange_;
            std::uint64_t first = 0, last = 0, whole = 0;
            bool fits = range.rfind("bytes ", 0) == 0;
            if (fits) {
                range.remove_prefix(6);
                auto dash = range.find('-'), slash = range.find('/');
                fits = dash != std::string_view::npos && slash != std::string_view::npos && dash < slash &&
                       parseNumber(range.substr(0, dash), first) && parseNumber(range.substr(dash + 1, slash - dash - 1), last) &&
                       parseNumber(range.substr(slash + 1), whole);
            }
            if (!fits || first != t.kept_ || whole != t.noteTotal_ || last + 1 != whole) {
                t.refused_ = HttpTransfer::Refused::BadRange;
                return false;
            }
            t.job_->begin(t.kept_, {});
            return true;
        }
        // The whole file: written from the start, and noted when it may be resumed.
        t.resumedAnswer_ = false;
        std::string note;
        curl_off_t length = -1;
        curl_easy_getinfo(static_cast<CURL*>(t.easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const bool identity = t.contentEncoding_.empty() || t.contentEncoding_ == "identity";
        const bool strongTag = !t.etag_.empty() && t.etag_.rfind("W/", 0) != 0;
        const std::string validator = strongTag ? t.etag_ : t.lastModified_;
        if (t.job_->resumable() && identity && length >= static_cast<curl_off_t>(kResumeFloor) && usableValidator(validator))
            note = makeNote(validator, static_cast<std::uint64_t>(length), t.job_->target());
        t.job_->begin(0, std::move(note));
        return true;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<HttpTransfer*>(user);
        std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {  // a status line (again after a redirect)
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
            t->statusLine_ = std::string(line);
            t->etag_.clear(), t->lastModified_.clear(), t->contentRange_.clear(), t->contentEncoding_.clear();
            t->contentLength_.clear();
            t->lengthsDiffer_ = false;
        } else if (line == "\r\n" || line == "\n") {  // end of the headers
            long status = 0;
            if (t->easy_) curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_RESPONSE_CODE, &status);
            if (status >= 100 && status < 200) return size * count;  // an interim answer; the final one follows
            if (!framingFits(*t, status)) return 0;  // ends the transfer
            if (t->easy_ && !announcedFits(*t, static_cast<CURL*>(t->easy_))) return 0;
            if (status == 206 && t->resuming_) t->resumedAnswer_ = true;
            if (t->job_ && !t->begun_ && (status == 200 || t->resumedAnswer_) && !begin(*t, status)) return 0;
        } else {
            std::string value;
            if (headerIs(line, "Content-Length", value)) {
                if (!takeContentLength(t->contentLength_, value)) t->lengthsDiffer_ = true;
            } else if (headerIs(line, "Content-Encoding", value)) {
                // Several lines of a header are one list.
                t->contentEncoding_ += (t->contentEncoding_.empty() ? "" : ", ") + value;
            } else if (t->job_) {
                headerIs(line, "ETag", t->etag_) || headerIs(line, "Last-Modified", t->lastModified_) ||
                    headerIs(line, "Content-Range", t->contentRange_);
            }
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
    // The writer wakes the multi handle: not once it is gone.
    if (writer_) writer_->setWake(nullptr);
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
}

void TransferManager::closeConnections() {
    auto running = running_;
    for (auto& [easy, t] : running) {
        cancel(*t);
        t->finishNetworkError("the transfer was ended because its connections were closed");
    }
    // Downloads whose body is in end as they would have.
    auto finishing = finishing_;
    for (HttpTransfer* t : finishing)
        if (t->job_) t->job_->wait();
    settleWritten();
    closeHandles();
}

DownloadWriter& TransferManager::writer() {
    if (!writer_) writer_ = std::make_unique<DownloadWriter>(nullptr);
    // Set at every start: the multi handle may have been made anew since.
    writer_->setWake([multi = multi_] { curl_multi_wakeup(static_cast<CURLM*>(multi)); });
    return *writer_;
}

void TransferManager::prepareResume(HttpTransfer& t) {
    t.resuming_ = false;
    if (!t.file_ || !t.file_->resumable() || t.file_->size() == 0) return;
    std::string validator;
    std::uint64_t total = 0;
    if (!readNote(t.file_->note(), t.file_->target(), validator, total)) return;
    // At least the last byte is asked for again, so that a partial file that is already whole
    // still gets the server's word that it is the file the validator names.
    t.kept_ = std::min(t.file_->size(), total - 1);
    t.noteTotal_ = total;
    t.ifRange_ = validator;
    t.resuming_ = true;
}

void TransferManager::freeHeaders(HttpTransfer& t) {
    curl_slist_free_all(static_cast<curl_slist*>(t.headers_));
    t.headers_ = nullptr;
}

void TransferManager::forget(HttpTransfer& t) {
    finishing_.erase(std::remove(finishing_.begin(), finishing_.end(), &t), finishing_.end());
    t.finishing_ = false;
}

std::size_t TransferManager::settleWritten() {
    std::size_t finished = 0;
    for (std::size_t i = 0; i < finishing_.size();) {
        HttpTransfer& t = *finishing_[i];
        if (!t.job_ || !t.job_->over()) {
            ++i;
            continue;
        }
        finishing_.erase(finishing_.begin() + static_cast<std::ptrdiff_t>(i));
        ++finished;
        t.finishing_ = false;
        switch (t.outcome_) {
            case HttpTransfer::Outcome::Ok: t.finishWritten(); break;
            case HttpTransfer::Outcome::HttpError: t.finishHttpError(t.status_, t.outcomeWhy_); break;
            case HttpTransfer::Outcome::NetworkError: t.finishNetworkError(t.outcomeWhy_); break;
        }
    }
    return finished;
}

void TransferManager::resumeHeldBack() {
    for (auto& [easy, t] : running_)
        if (t->paused_ && t->job_ && t->job_->backlog() < DownloadWriter::kMaxBacklog / 2) {
            t->paused_ = false;
            curl_easy_pause(static_cast<CURL*>(easy), CURLPAUSE_CONT);
        }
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
        // Transfers side by side to one HTTP/2 server share its connection.
        curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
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
    if (t.file_) {
        // A download over HTTP: its file is the writer's from here on.
        prepareResume(t);
        t.job_ = writer().start(std::move(t.file_), t.check_ != nullptr);
        t.digest_.reset();
    }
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
    // A second transfer to a TLS server waits for the connection being made, to multiplex on it
    // rather than open one of its own (plain http stays HTTP/1.1: kept-alive connections).
    if (t.address_.rfind("https:", 0) == 0) curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Hollowmere");
    // The coding is undone by the transfer itself (body_coding.h), which knows whether the coded
    // stream reached its end; libcurl would take a cut one as whole.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    t.decoder_.reset();
    t.contentEncoding_.clear(), t.contentLength_.clear();
    t.lengthsDiffer_ = false;
    if (t.resuming_) {
        // Only the rest, and only if the server's file is still the one the kept bytes are of. No
        // Accept-Encoding: the range counts the file's own bytes.
        const std::string range = std::to_string(t.kept_) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        t.headers_ = curl_slist_append(nullptr, ("If-Range: " + t.ifRange_).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers_);
    } else {
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, kAcceptedCodings);
    }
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
    freeHeaders(t);
}

std::size_t TransferManager::pump() {
    if (running_.empty() && finishing_.empty()) return 0;
    std::size_t finished = settleWritten();
    CURLM* multi = static_cast<CURLM*>(multi_);
    resumeHeldBack();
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
        freeHeaders(t);
        t.status_ = status;
        // A coded body that stopped before the end of its coded stream is cut short, however
        // cleanly the connection ended.
        if (result == CURLE_OK && t.decoder_ && !t.decoder_->finish()) {
            TransferCallbacks::refuse(t, t.decoder_->problem());
            result = CURLE_PARTIAL_FILE;
        }
        t.decoder_.reset();
        // Only a final 200 delivers the resource: a redirect without a target, "not modified",
        // "no content" or a partial answer is not the file that was asked for; a partial answer
        // that continues a resumed download's kept bytes is the rest of it.
        const bool content = status == 200 || (status == 206 && t.resumedAnswer_);
        if (t.job_) {
            // The end waits for the writer: the file is flushed, or removed (kept as a partial
            // file after a network error).
            if (result == CURLE_OK && !content) {
                t.outcome_ = HttpTransfer::Outcome::HttpError;
                t.outcomeWhy_ = httpErrorText(status, t.statusLine_);
                t.job_->abandon(/*keep=*/false);
            } else if (result != CURLE_OK) {
                t.outcome_ = HttpTransfer::Outcome::NetworkError;
                t.outcomeWhy_ = networkErrorText(t, result);
                t.job_->abandon(/*keep=*/t.refused_ == HttpTransfer::Refused::No);
            } else {
                t.outcome_ = HttpTransfer::Outcome::Ok;
                if (!t.begun_) t.job_->begin(0, {});  // an empty body
                t.job_->finish();
            }
            t.finishing_ = true;
            finishing_.push_back(&t);
            continue;
        }
        ++finished;
        if (result == CURLE_OK && !content) {
            t.finishHttpError(status, httpErrorText(status, t.statusLine_));
        } else if (result != CURLE_OK) {
            t.finishNetworkError(networkErrorText(t, result));
        } else {
            t.finishOk();
        }
    }
    return finished + settleWritten();
}

std::string TransferManager::networkErrorText(const HttpTransfer& t, int result) const {
    std::string why;
    if (!t.refusal().empty())
        why = t.refusal();
    else if (t.overDeadline_)
        why = "the transfer did not finish within " + std::to_string(settings.deadlineMs) + " ms";
    else if (t.stalled_)
        why = "no data received for " + std::to_string(settings.stallTimeoutMs) + " ms";
    else if (result == CURLE_UNSUPPORTED_PROTOCOL && t.statusLine_.find(' ') != std::string::npos &&
             t.statusLine_.compare(t.statusLine_.find(' ') + 1, 1, "3") == 0)
        // The last answer was a redirect whose target the client may not follow.
        why = "the server redirects elsewhere (" + logSafe(t.statusLine_, 80) +
              "), and the client follows redirects to https only";
    else
        why = t.curlError_[0] ? t.curlError_ : curl_easy_strerror(static_cast<CURLcode>(result));
    return why + " (" + logSafe(t.address_, 400) + ")";
}

void TransferManager::waitAndPump(std::chrono::steady_clock::time_point deadline, bool untilOneFinishes) {
    using clock = std::chrono::steady_clock;
    CURLM* multi = static_cast<CURLM*>(multi_);
    for (auto now = clock::now(); now < deadline; now = clock::now()) {
        if (running_.empty() && finishing_.empty()) {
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
    // Not zero-filled, and of a size the heap serves: a megabyte filled with zeros cost every local
    // read (the desktop's module and its symbols at start) a fresh mapping and its page faults.
    constexpr std::size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::string why;
    while (true) {
        ssize_t n = ::read(fd, buffer.get(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot read " + path + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        if (!t.deliver(buffer.get(), static_cast<std::size_t>(n))) {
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
