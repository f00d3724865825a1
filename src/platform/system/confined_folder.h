// Files below one root folder (the data folder) at relative paths that come from outside (the
// packaged list, the update server's file lists). Every folder below the root is opened without
// following links, so a link planted inside the data folder cannot lead a write or a delete
// outside it, and nothing is ever deleted through a link. New files are written into a short
// temporary name of this client in their own folder and renamed over the target when whole;
// what a kill leaves of them is removed by removeTemporaries() at the next start. A file that may
// be resumed instead keeps a fixed partial name beside its target, with a small note (the
// server's validator) that says which answer its bytes belong to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hm::files {

// A short temporary name of this client (".hm-tmp-<pid>-<n>"): a file name of up to the
// system's longest still gets a temporary name beside it.
std::string temporaryName();
// Names of this client's temporary files: the current short form, and the
// "<name>.tmp.<pid>.<n>" form that earlier clients left.
bool isTemporaryName(std::string_view fileName);

// Names of the partial files that resumable pending files keep, and of their notes.
bool isPartialName(std::string_view fileName);

// A file being written: a temporary file in the target's folder. commit() flushes it and renames
// it over the target; a file that is never committed is removed when this object goes.
// A resumable one (ConfinedFolder::resume) is the partial file of its target: it starts with what
// an earlier attempt left there, and once a note is written beside it, it is kept when this object
// goes without a commit, for the next attempt to go on from. One thread at a time may use it.
class PendingFile {
public:
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void write(const void* data, std::size_t size);  // throws FileError
    // Starts writing back what was written since the last call, without waiting for it, so that
    // the flush at the end finds little left to do.
    void startFlush();
    void flush();   // waits until everything written is on the disk; throws FileError
    void commit();  // flushes (unless flushed since the last write) and renames; throws FileError
    // Removes the file (and its note) now; nothing is kept.
    void discard();
    std::uint64_t size() const { return size_; }
    const std::string& target() const { return target_; }  // for messages

    bool resumable() const { return resumable_; }
    // Keeps the first `bytes` (no more than there are) and writes on after them; 0 starts over and
    // removes the note. Throws FileError.
    void keepFirst(std::uint64_t bytes);
    // Reads the kept bytes from the start, piece by piece. Throws FileError.
    void readKept(void (*into)(void* user, const char* data, std::size_t size), void* user) const;
    // The note beside a resumable file ("" when there is none), and its replacement (written
    // through a temporary file and a rename). Throws FileError.
    std::string note() const;
    void writeNote(std::string_view text);

private:
    friend class ConfinedFolder;
    PendingFile(int folder, std::string name, std::string target);
    struct Resumable {};
    PendingFile(int folder, std::string name, std::string target, Resumable);

    int folder_ = -1;  // the open target folder
    int fd_ = -1;
    std::string name_, temp_, target_;
    std::uint64_t size_ = 0;
    std::uint64_t flushedTo_ = 0;  // written back (or asked to be) up to here
    bool flushed_ = false;
    bool committed_ = false;
    bool resumable_ = false;
    bool noted_ = false;  // a note stands beside the file: it is kept for the next attempt
};

// What stands at a relative path below a root, seen without following any link.
struct Standing {
    enum class Kind {
        Missing,  // nothing there (or a folder on the way is missing)
        File,     // a plain file, reached through folders only
        Link,     // a link at the path, or in place of a folder on the way
        Other,    // a folder, or a file where a folder belongs
    } kind = Kind::Missing;
    std::uint64_t size = 0;  // of a File
    std::string link;        // for a Link: the path (below the root) that is the link
};

class ConfinedFolder {
public:
    explicit ConfinedFolder(std::string root);
    const std::string& root() const { return root_; }

    // A new file at the relative path, its missing folders created. Throws FileError when the
    // path leaves the root (an empty, "." or ".." segment, an absolute path) or a link or a file
    // stands where a folder belongs.
    std::unique_ptr<PendingFile> create(const std::string& relative) const;
    // The same, as the resumable partial file of the target (with what an earlier attempt left).
    std::unique_ptr<PendingFile> resume(const std::string& relative) const;
    void write(const std::string& relative, std::string_view content) const;

    // Looks at the path without following links and without creating anything. Throws
    // FileError when the path leaves the root.
    Standing look(const std::string& relative) const;
    // The SHA-256 text form of the plain file at the path, read without following links; ""
    // when no plain file stands there. Throws FileError when it cannot be read. Any thread.
    std::string sha256Of(const std::string& relative) const;

    // Empties the root without following any link inside it; a root that is itself a link is
    // removed (its target is left as it was) and made a folder. Creates the root if needed.
    void clear() const;
    // Removes this client's temporary files in the root and, when `below`, in every folder below
    // it (links are not followed); returns how many were removed.
    std::size_t removeTemporaries(bool below = true) const;

private:
    // The open folder of the path's file (its missing folders made), and the file's name.
    int openFolderOf(const std::string& relative, std::string& name) const;
    // The open folder of the path's file without creating folders, or -1 with what stands in
    // the way.
    int findFolderOf(const std::string& relative, std::string& name, Standing& standing) const;
    std::string root_;
};

}  // namespace hm::files
