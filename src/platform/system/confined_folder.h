// Files below one root folder (the data folder) at relative paths that come from outside (the
// packaged list, the update server's file lists). Every folder below the root is opened without
// following links, so a link planted inside the data folder cannot lead a write or a delete
// outside it, and nothing is ever deleted through a link. New files are written into a short
// temporary name of this client in their own folder and renamed over the target when whole;
// what a kill leaves of them is removed by removeTemporaries() at the next start.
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

// A file being written: a temporary file in the target's folder. commit() flushes it and renames
// it over the target; a file that is never committed is removed when this object goes.
class PendingFile {
public:
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void write(const void* data, std::size_t size);  // throws FileError
    void commit();                                   // throws FileError
    std::uint64_t size() const { return size_; }
    const std::string& target() const { return target_; }  // for messages

private:
    friend class ConfinedFolder;
    PendingFile(int folder, std::string name, std::string target);
    void discard();

    int folder_ = -1;  // the open target folder
    int fd_ = -1;
    std::string name_, temp_, target_;
    std::uint64_t size_ = 0;
    bool committed_ = false;
};

class ConfinedFolder {
public:
    explicit ConfinedFolder(std::string root);
    const std::string& root() const { return root_; }

    // A new file at the relative path, its missing folders created. Throws FileError when the
    // path leaves the root (an empty, "." or ".." segment, an absolute path) or a link or a file
    // stands where a folder belongs.
    std::unique_ptr<PendingFile> create(const std::string& relative) const;
    void write(const std::string& relative, std::string_view content) const;

    // Empties the root without following any link inside it; a root that is itself a link is
    // removed (its target is left as it was) and made a folder. Creates the root if needed.
    void clear() const;
    // Removes this client's temporary files in the root and, when `below`, in every folder below
    // it (links are not followed); returns how many were removed.
    std::size_t removeTemporaries(bool below = true) const;

private:
    std::string root_;
};

}  // namespace hm::files
