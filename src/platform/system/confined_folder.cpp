/*
 * Writes, resumes, inspects and clears files below one root folder without following links beneath
 * it. A relative path is split and checked by segmentsOf, then walked one folder descriptor at a
 * time; the final folder's descriptor passes to a PendingFile, which owns it from then on. Data
 * goes to a temporary or partial name in that same folder and takes the target's name only in
 * commit, after a flush. A pending file that is never committed is removed on destruction, unless
 * it is resumable and has a note.
 */
#include "platform/system/confined_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/system/files.h"
#include "platform/system/signature.h"

namespace hm::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempPrefix = ".hm-tmp-";
constexpr std::string_view kPartPrefix = ".hm-part-";
constexpr std::string_view kNoteSuffix = ".note";
constexpr std::size_t kMaxNote = 4096;

// A short name fixed by the target's name, so the next attempt finds what this one left.
std::string partialNameOf(const std::string& name) { return std::string(kPartPrefix) + sha256Hex(name).substr(0, 24); }


// The loop body runs at least once, so 0 gives "0"; 35 gives "z" and 36 gives "10".
std::string base36(unsigned long long v) {
    std::string out;
    do {
        out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
        v /= 36;
    } while (v);
    return out;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The folder segments and the file name of a relative path; throws when it may not be used.
std::vector<std::string> segmentsOf(const std::string& relative, const std::string& root) {
    // An embedded NUL is refused because the system calls take C strings: they would stop at it
    // and use a shorter name than the one checked.
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos)
        throw FileError("refused path \"" + relative + "\" below " + root);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto slash = relative.find('/', start);
        std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty part comes from a doubled or trailing slash, so "a//b" and "a/" are refused,
        // while "a/b.txt" gives "a" and "b.txt".
        if (part.empty() || part == "." || part == "..")
            throw FileError("refused path \"" + relative + "\" below " + root + ": it leaves the folder");
        parts.push_back(std::move(part));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Sole owner of a descriptor, with -1 for none. It cannot be copied, so a descriptor is closed
// once; release gives it to the caller, who must then close it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

}  // namespace

// The process id keeps running processes apart and the atomic counter keeps calls within one
// apart: process 1000 starts with ".hm-tmp-rs-0".
std::string temporaryName() {
    static std::atomic<unsigned long long> counter{0};
    return std::string(kTempPrefix) + base36(static_cast<unsigned long long>(::getpid())) + "-" + base36(counter++);
}

bool isTemporaryName(std::string_view name) {
    if (name.substr(0, kTempPrefix.size()) == kTempPrefix) return true;
    // "<name>.tmp.<pid>.<n>"
    auto last = name.rfind('.');
    if (last == std::string_view::npos || !allDigits(name.substr(last + 1))) return false;
    // For ".5" last is 0 and last - 1 wraps to npos, so the search finds the same dot again; the
    // test for middle == 0 then refuses the name.
    auto middle = name.rfind('.', last - 1);
    if (middle == std::string_view::npos || middle == 0 || !allDigits(name.substr(middle + 1, last - middle - 1))) return false;
    // In "a.tmp.12.3" last is 8 and middle 5, so the four characters from 1 are ".tmp" with a name
    // before them. ".tmp.12.3" has nothing before them and is not matched.
    return middle >= 4 && name.substr(middle - 4, 4) == ".tmp" && middle - 4 > 0;
}

bool isPartialName(std::string_view name) { return name.substr(0, kPartPrefix.size()) == kPartPrefix; }

// Takes over the folder descriptor, even when construction fails.
PendingFile::PendingFile(int folder, std::string name, std::string target)
    : folder_(folder), name_(std::move(name)), temp_(temporaryName()), target_(std::move(target)) {
    // O_EXCL makes the open fail if the name already exists, be it a file or a link, so nothing
    // already there is written to.
    fd_ = ::openat(folder_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // errno is saved before close can change it. The folder is closed here because no
        // destructor runs for an object whose constructor throws.
        int err = errno;
        ::close(folder_);
        folder_ = -1;
        failWith("cannot create a temporary file for", target_, err);
    }
}

PendingFile::PendingFile(int folder, std::string name, std::string target, Resumable)
    : folder_(folder), name_(std::move(name)), target_(std::move(target)), resumable_(true) {
    temp_ = partialNameOf(name_);
    // Never written through a link: not a symbolic one (refused by the open), nor a second name
    // of a file elsewhere (such a partial file is removed and made anew).
    for (int attempt = 0; attempt < 2 && fd_ < 0; ++attempt) {
        // No O_EXCL, since finding an earlier attempt's file is the point; opened for reading as
        // well, so that readKept can go through the kept bytes.
        fd_ = ::openat(folder_, temp_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) break;
        struct stat st;
        // Checked on the open descriptor, so the verdict is about the file that will be written
        // and not about whatever the name leads to later.
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
            size_ = static_cast<std::uint64_t>(st.st_size);
            break;
        }
        ::close(fd_);
        fd_ = -1;
        ::unlinkat(folder_, temp_.c_str(), 0);
    }
    if (fd_ < 0) {
        int err = errno ? errno : EEXIST;
        ::close(folder_);
        folder_ = -1;
        failWith("cannot create a partial file for", target_, err);
    }
    // Opening leaves the position at 0. Moved to the end, the next write continues the kept bytes:
    // after 500 of them it lands at 500.
    if (::lseek(fd_, 0, SEEK_END) < 0) size_ = 0;
    flushedTo_ = size_;
    // A note left by an earlier attempt counts, so the partial file outlives this object even if
    // no new note is written.
    noted_ = !note().empty();
}

PendingFile::~PendingFile() {
    if (!committed_) {
        // Without a note a partial file is treated like a plain temporary one and removed.
        if (resumable_ && noted_) {
            // Kept for the next attempt, with its note.
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        } else {
            discard();
        }
    }
    if (folder_ >= 0) ::close(folder_);
}

// Drops the data for good, along with the note of a resumable file. Later writes and commits throw
// because fd_ is -1; the folder stays open until the destructor.
void PendingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (folder_ >= 0 && !committed_) {
        ::unlinkat(folder_, temp_.c_str(), 0);
        if (resumable_) ::unlinkat(folder_, (temp_ + std::string(kNoteSuffix)).c_str(), 0);
    }
    noted_ = false;
}

void PendingFile::startFlush() {
    // Returning when nothing is new also keeps the length above 0, which sync_file_range would
    // read as up to the end of the file.
    if (fd_ < 0 || size_ <= flushedTo_) return;
#ifdef __linux__
    ::sync_file_range(fd_, static_cast<off_t>(flushedTo_), static_cast<off_t>(size_ - flushedTo_), SYNC_FILE_RANGE_WRITE);
#endif
    // The range was only handed over for writing, without waiting or any promise that it is on
    // disk; flush still has to call fsync.
    flushedTo_ = size_;
}

void PendingFile::flush() {
    if (fd_ < 0) throw FileError("cannot write " + target_ + ": the file is closed");
    // After a failed fsync it is unknown which bytes reached the disk, so the file is discarded
    // and not kept for resuming.
    if (::fsync(fd_) != 0) {
        int err = errno;
        discard();
        failWith("cannot flush", target_, err);
    }
    flushed_ = true;
}

// Cuts the file back to at most its present size and continues writing from there. Of 1000 bytes,
// keepFirst(600) leaves 600 and the next write starts at offset 600; asking for 2000 keeps all
// 1000.
void PendingFile::keepFirst(std::uint64_t bytes) {
    if (fd_ < 0) throw FileError("cannot write " + target_ + ": the file is closed");
    bytes = std::min(bytes, size_);
    // With no bytes kept the old note has nothing left to describe. Unless writeNote is called
    // again, the destructor then removes the file.
    if (bytes == 0 && resumable_) {
        ::unlinkat(folder_, (temp_ + std::string(kNoteSuffix)).c_str(), 0);
        noted_ = false;
    }
    // ftruncate does not move the file position, so without the seek the next write would leave a
    // hole after the cut.
    if ((bytes < size_ && ::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) ||
        ::lseek(fd_, static_cast<off_t>(bytes), SEEK_SET) < 0) {
        int err = errno;
        discard();
        failWith("cannot write", target_, err);
    }
    size_ = bytes;
    // Pulled back with the size: had 800 bytes been handed over before a cut to 600, startFlush
    // would otherwise pass over the rewritten bytes from 600 to 800.
    flushedTo_ = std::min(flushedTo_, size_);
    flushed_ = false;
}

void PendingFile::readKept(void (*into)(void* user, const char* data, std::size_t size), void* user) const {
    if (fd_ < 0) throw FileError("cannot read " + target_ + ": the file is closed");
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t at = 0;
    while (at < size_) {
        // pread takes its own offset and leaves the file position alone, so writing can go on at
        // the end afterwards.
        ssize_t n = ::pread(fd_, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - at)),
                            static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWith("cannot read the partial file of", target_, errno);
        // A file that shrank meanwhile reads as 0 bytes; without this the loop would never reach
        // size_.
        if (n == 0) throw FileError("cannot read the partial file of " + target_ + ": it is shorter than it was");
        into(user, buffer.data(), static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
}

// Gives at most kMaxNote bytes, from a single read. A missing, unreadable or empty note all give
// an empty string, which the constructor takes as no note.
std::string PendingFile::note() const {
    if (!resumable_ || folder_ < 0) return {};
    Fd fd(::openat(folder_, (temp_ + std::string(kNoteSuffix)).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return {};
    std::string text(kMaxNote, '\0');
    ssize_t n = ::read(fd.get(), text.data(), text.size());
    if (n <= 0) return {};
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Writes the note under a temporary name, syncs it and renames it into place, so a reader finds
// either the previous note or the complete new one.
void PendingFile::writeNote(std::string_view text) {
    if (!resumable_ || folder_ < 0) throw FileError("cannot note " + target_ + ": it is not resumable");
    const std::string temp = temporaryName();
    Fd fd(::openat(folder_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) failWith("cannot write the note of", target_, errno);
    // The error arrives by value, read from errno before unlinkat can overwrite it.
    auto dropTempAndFail = [&](int err) {
        ::unlinkat(folder_, temp.c_str(), 0);
        failWith("cannot write the note of", target_, err);
    };
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) dropTempAndFail(errno);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) dropTempAndFail(errno);
    if (::renameat(folder_, temp.c_str(), folder_, (temp_ + std::string(kNoteSuffix)).c_str()) != 0) dropTempAndFail(errno);
    noted_ = true;
}

void PendingFile::write(const void* data, std::size_t size) {
    if (fd_ < 0) throw FileError("cannot write " + target_ + ": the file is closed");
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // write may accept fewer bytes than asked, so the loop advances by what was taken, and
        // size_ counts only those bytes.
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            discard();
            failWith("cannot write", target_, err);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        size_ += static_cast<std::uint64_t>(n);
        // Makes commit sync again when data was added after an earlier flush.
        flushed_ = false;
    }
}

void PendingFile::commit() {
    if (fd_ < 0) throw FileError("cannot write " + target_ + ": the file is closed");
    // The sync must come before the rename: otherwise a crash could leave the target's name on a
    // file whose data never reached the disk.
    if (!flushed_) flush();
    ::close(fd_);
    fd_ = -1;
    // Renaming replaces a link at the target itself; it never writes through one.
    if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) {
        int err = errno;
        discard();
        failWith("cannot replace", target_, err);
    }
    // From here the destructor leaves the file alone. The note goes last, since it belongs to a
    // partial name that the rename has just used up.
    committed_ = true;
    if (resumable_) ::unlinkat(folder_, (temp_ + std::string(kNoteSuffix)).c_str(), 0);
}

// Trailing slashes are dropped so that joined paths have one separator: "/data/" becomes "/data",
// while "/" stays as it is.
ConfinedFolder::ConfinedFolder(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::unique_ptr<PendingFile> ConfinedFolder::create(const std::string& relative) const {
    std::string name;
    int folder = openFolderOf(relative, name);
    return std::unique_ptr<PendingFile>(new PendingFile(folder, name, root_ + "/" + relative));
}

std::unique_ptr<PendingFile> ConfinedFolder::resume(const std::string& relative) const {
    std::string name;
    int folder = openFolderOf(relative, name);
    return std::unique_ptr<PendingFile>(new PendingFile(folder, name, root_ + "/" + relative, PendingFile::Resumable{}));
}

// Returns the descriptor of the folder that will hold the file, creating missing folders on the
// way, and puts the last segment in name. The caller owns the descriptor.
int ConfinedFolder::openFolderOf(const std::string& relative, std::string& name) const {
    std::vector<std::string> parts = segmentsOf(relative, root_);
    // The root as the system gives it; below it no link is followed.
    Fd folder(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) failWith("cannot open folder", root_, errno);
    std::string reached = root_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        reached += "/" + parts[i];
        // A folder that already exists is the usual case; if something else has that name, the
        // open below fails.
        if (::mkdirat(folder.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
            failWith("cannot create folder", reached, errno);
        // Opened relative to the parent's descriptor, so renaming or replacing a folder higher up
        // cannot redirect the rest of the walk.
        int next = ::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            int err = errno;
            struct stat st;
            // Only picks the message: the open has already failed, and this tells a link apart
            // from other causes.
            if (::fstatat(folder.get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                throw FileError("refused " + root_ + "/" + relative + ": " + reached + " is a link");
            failWith("cannot open folder", reached, err);
        }
        folder.reset(next);
    }
    name = parts.back();
    return folder.release();
}

// The looking counterpart of openFolderOf: it creates nothing and returns -1 when the walk cannot
// go on. standing is changed only if something other than a folder is in the way; for a missing
// segment it stays as the caller passed it.
int ConfinedFolder::findFolderOf(const std::string& relative, std::string& name, Standing& standing) const {
    std::vector<std::string> parts = segmentsOf(relative, root_);
    Fd folder(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return -1;  // no root: nothing below it
    std::string reached;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // Relative to the root, unlike in openFolderOf: for "a/b/c" with b a link, the link is
        // reported as "a/b".
        reached += (reached.empty() ? "" : "/") + parts[i];
        struct stat st;
        if (::fstatat(folder.get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISLNK(st.st_mode)) {
            standing = {Standing::Kind::Link, 0, reached};
            return -1;
        }
        if (!S_ISDIR(st.st_mode)) {
            standing = {Standing::Kind::Other, 0, {}};
            return -1;
        }
        int next = ::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Replaced between the look and the open: judged as what stands there now.
            if (errno == ELOOP || errno == ENOTDIR) standing = {Standing::Kind::Link, 0, reached};
            return -1;
        }
        folder.reset(next);
    }
    name = parts.back();
    return folder.release();
}

Standing ConfinedFolder::look(const std::string& relative) const {
    Standing standing;
    std::string name;
    Fd folder(findFolderOf(relative, name, standing));
    if (folder.get() < 0) return standing;
    struct stat st;
    // The last segment is examined without following it, so a link is reported as a link whatever
    // it points at.
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return standing;
    if (S_ISLNK(st.st_mode)) return {Standing::Kind::Link, 0, relative};
    if (!S_ISREG(st.st_mode)) return {Standing::Kind::Other, 0, {}};
    return {Standing::Kind::File, static_cast<std::uint64_t>(st.st_size), {}};
}

// Gives an empty string when there is no regular file to read or it cannot be opened, but reports
// an error once reading has begun and fails. An empty file still has a digest.
std::string ConfinedFolder::sha256Of(const std::string& relative) const {
    Standing standing;
    std::string name;
    Fd folder(findFolderOf(relative, name, standing));
    if (folder.get() < 0) return {};
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO; the check on the
    // descriptor then turns it away.
    Fd fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return {};
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    Sha256 digest;
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWith("cannot read", root_ + "/" + relative, errno);
        if (n == 0) break;
        digest.update(buffer.data(), static_cast<std::size_t>(n));
    }
    return digest.hex();
}

void ConfinedFolder::write(const std::string& relative, std::string_view content) const {
    // If writing or committing throws, the destructor removes the temporary file and the previous
    // target stays.
    auto file = create(relative);
    file->write(content.data(), content.size());
    file->commit();
}

void ConfinedFolder::clear() const {
    std::error_code ec;
    auto status = fs::symlink_status(root_, ec);
    if (!ec && fs::is_symlink(status)) {
        // Never delete through a link: the link goes, what it points at stays.
        if (::unlink(root_.c_str()) != 0) failWith("cannot remove the link", root_, errno);
    } else if (!ec && fs::is_directory(status)) {
        // remove_all does not follow links inside the folder: it removes the links themselves.
        for (auto& entry : fs::directory_iterator(root_, ec)) {
            fs::remove_all(entry.path(), ec);
            if (ec) failWith("cannot delete", entry.path().string(), ec.value());
        }
        if (ec) failWith("cannot list", root_, ec.value());
        // The folder itself was kept, so only a removed link or an absent root goes on to the
        // creation below.
        return;
    } else if (!ec && fs::exists(status)) {
        failWith("cannot use", root_ + " as a folder", ENOTDIR);
    }
    createDirectories(root_);
}

// Deletes leftovers with temporary names and returns how many went. Partial files and their notes
// do not match isTemporaryName, so they stay for a later resume.
std::size_t ConfinedFolder::removeTemporaries(bool below) const {
    std::size_t removed = 0;
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return 0;
    if (!below) {
        for (auto& entry : fs::directory_iterator(root_, ec)) {
            std::error_code rec;
            if (isTemporaryName(entry.path().filename().string()) && !entry.is_directory(rec) && fs::remove(entry.path(), rec))
                ++removed;
        }
        return removed;
    }
    // The iterator does not descend into linked folders.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Real folders are walked into but never removed, even if their own name looks temporary.
        if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
        if (!isTemporaryName(it->path().filename().string())) continue;
        // A separate error code: a file that cannot be removed must not set ec, which would end
        // the walk.
        std::error_code rec;
        if (fs::remove(it->path(), rec)) ++removed;
    }
    return removed;
}

}  // namespace hm::files
