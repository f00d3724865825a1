// Runs the HTTP transfers of the process on one libcurl multi handle, on the main thread (no
// thread per transfer; the files of downloads are written on one writer thread, which wakes the
// main thread's wait when a file is through): a transfer is handed to libcurl as soon as it is created, the frame loop
// pumps at the start of every frame and, between frames, waits on the transfers' sockets instead
// of sleeping, so a transfer keeps moving while the main thread has nothing else to do. Connections to the same host are kept
// alive and reused; TLS certificates are always verified (against the system's bundle or a CA
// file given as a setting), HTTP/2 is spoken over TLS where the server offers it, and a redirect
// is followed only to https, so a redirect can upgrade a transfer but never weaken it. A
// transfer that cannot connect within the connect time-out, that receives no byte for the stall
// time-out, that is not over by its deadline, or whose answer is larger than the size limit
// (announced or received, after decompression) ends as a network error.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hm {

class DownloadWriter;
class HttpTransfer;
class ZipPackage;

struct TransferSettings {
    long connectTimeoutMs = 10'000;
    long stallTimeoutMs = 20'000;
    long maxRedirects = 10;
    // The most an answer may hold: big enough for the largest resource a game ships.
    std::uint64_t maxBodyBytes = std::uint64_t{1} << 30;
    // How long one transfer may take in all, however steadily a slow server trickles.
    long deadlineMs = 30 * 60 * 1000;
    // The certificate authorities that TLS servers are verified against; empty: the system's.
    std::string caFile;
};

class TransferManager {
public:
    TransferManager();
    ~TransferManager();
    TransferManager(const TransferManager&) = delete;
    TransferManager& operator=(const TransferManager&) = delete;

    static TransferManager& shared();

    TransferSettings settings;

    // Moves every running transfer on and finishes those that are over; returns how many finished.
    std::size_t pump();
    // Waits on the running transfers' sockets until `deadline`, moving them on as data arrives.
    // With `untilOneFinishes` it returns as soon as a transfer has finished. Without running
    // transfers it sleeps until the deadline.
    void waitAndPump(std::chrono::steady_clock::time_point deadline, bool untilOneFinishes = false);
    std::size_t runningCount() const { return running_.size() + finishing_.size(); }
    // Ends every running transfer (as a network error) and closes the kept-alive connections.
    void closeConnections();

private:
    friend class HttpTransfer;
    void startHttp(HttpTransfer& t);
    // Looks for an earlier attempt's partial file to go on from (resuming the request).
    void prepareResume(HttpTransfer& t);
    void cancel(HttpTransfer& t);
    void forget(HttpTransfer& t);  // a finishing transfer that goes away
    void freeHeaders(HttpTransfer& t);
    std::string networkErrorText(const HttpTransfer& t, int result) const;
    // Ends the downloads whose writer is through; returns how many.
    std::size_t settleWritten();
    // Lets the downloads held back for their writer go on.
    void resumeHeldBack();
    DownloadWriter& writer();
    void closeHandles();
    void readLocal(HttpTransfer& t, const std::string& path);
    void readZipEntry(HttpTransfer& t, const std::string& package, const std::string& entry,
                      std::shared_ptr<ZipPackage>& keepOpen);

    void* multi_ = nullptr;  // made with the first HTTP transfer
    std::vector<void*> idle_;                  // finished easy handles, reused
    std::map<void*, HttpTransfer*> running_;   // easy handle -> transfer
    std::vector<HttpTransfer*> finishing_;     // downloads whose body is in, waiting for their writer
    std::unique_ptr<DownloadWriter> writer_;   // made with the first HTTP download
    std::map<std::string, std::weak_ptr<ZipPackage>> packages_;
};

}  // namespace hm
