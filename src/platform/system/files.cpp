/*
 * Wraps file operations so that failures to write, delete or create surface as FileError, while
 * the three queries answer false instead. All writing, copies included, ends in writeAtomicRaw,
 * which fills a temporary file beside the target, flushes it and renames it into place. The
 * temporary names come from confined_folder.h, whose cleaning at the next start recognises what a
 * kill left behind.
 */
#include "platform/system/files.h"

#include "platform/system/confined_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hm::files {

namespace fs = std::filesystem;

void failWith(const std::string& what, const std::string& path, int err) {
    throw FileError(what + " " + path + ": " + std::strerror(err));
}

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) { failWith(what, path, err); }

[[noreturn]] void fail(const std::string& what, const std::string& path, const std::error_code& ec) {
    throw FileError(what + " " + path + ": " + ec.message());
}

// A short name in the target's folder: the target's own name may already be as long as the
// system allows.
std::string tempNameFor(const std::string& path) {
    // The slash stays with the folder: "a/b.txt" gives "a/" plus the temporary name, and a bare
    // "b.txt" gives a name in the working directory. Sharing the folder keeps both names on one
    // file system, which rename() needs.
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? temporaryName() : path.substr(0, slash + 1) + temporaryName();
}

// On failure this closes fd and removes the file before throwing, so the caller must do neither
// again. A short write is normal: with 10 bytes asked and 4 written, the loop goes on with the
// last 6. With size 0 nothing is written and data may be null.
void writeAll(int fd, const std::uint8_t* data, size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close() and unlink() may change errno.
            int err = errno;
            ::close(fd);
            ::unlink(path.c_str());
            fail("cannot write", path, err);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeAtomicRaw(const std::string& path, const std::uint8_t* data, size_t size) {
    const std::string tmp = tempNameFor(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", tmp, errno);
    writeAll(fd, data, size, tmp);
    // The data must reach the disk before the rename; otherwise a power loss could leave the
    // target's name on an empty or partial file.
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        fail("cannot flush", tmp, err);
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot replace", path, err);
    }
}

}  // namespace

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string readText(const std::string& path) {
    Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

Bytes readBytes(const std::string& path) {
    if (isDirectory(path)) throw FileError("cannot read " + path + ": it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open", path, errno ? errno : ENOENT);
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail("cannot read", path, errno ? errno : EIO);
    return out;
}

void writeAtomic(const std::string& path, std::string_view content) {
    writeAtomicRaw(path, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
}

void writeAtomic(const std::string& path, const Bytes& content) {
    writeAtomicRaw(path, content.data(), content.size());
}

// Holds the whole source in memory, and does not carry its permissions over: the target is a new
// file made with mode 0644 less the umask.
void copyFile(const std::string& from, const std::string& to) {
    writeAtomic(to, readBytes(from));
}

void removeFile(const std::string& path) {
    std::error_code ec;
    // fs::remove would also delete an empty folder, so folders are refused first.
    if (isDirectory(path)) throw FileError("cannot delete " + path + ": it is a folder");
    fs::remove(path, ec);
    if (ec) fail("cannot delete", path, ec);
}

void removeTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) fail("cannot delete", path, ec);
}

void createDirectories(const std::string& path) {
    // parentFolder() gives "" for a bare file name, which leaves no folder to make.
    if (path.empty()) return;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) fail("cannot create folder", path, ec);
    if (!isDirectory(path)) throw FileError("cannot create folder " + path + ": a file is in the way");
}

std::string parentFolder(const std::string& path) {
    auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

}  // namespace hm::files
