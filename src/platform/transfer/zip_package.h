// A zip package opened for reading entries (the app package of an Android install). It stays
// open while any transfer that read from it is alive; the transfer manager hands the same open
// package to every transfer of the same file.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct zip;

namespace hm {

class ZipPackage {
public:
    // Null with the reason in `error` when the file is missing or not a readable zip.
    static std::shared_ptr<ZipPackage> open(const std::string& path, std::string& error);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Hands the whole entry to `sink` piece by piece; false with the reason in `error` when it
    // cannot be read. A sink that returns false stops the read (false, `error` left empty).
    bool read(const std::string& entry, const std::function<bool(const char*, std::size_t)>& sink, std::string& error);
    const std::string& path() const { return path_; }

private:
    ZipPackage(std::string path, ::zip* archive) : path_(std::move(path)), archive_(archive) {}
    std::string path_;
    ::zip* archive_;
    std::mutex mutex_;  // libzip archives are not safe for concurrent use
};

}  // namespace hm
