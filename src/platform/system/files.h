// File helpers for the launcher and the platform: exists, read, atomic write, copy, delete and
// create with parents. Every write goes to a temporary file in the target's folder that is then
// renamed over the target, so a kill leaves the old file or the new one, never a partial one.
// Failures throw FileError with a message that names the path.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hm::files {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FileError: "<what> <path>: <the system's text for err>".
[[noreturn]] void failWith(const std::string& what, const std::string& path, int err);

using Bytes = std::vector<std::uint8_t>;

bool exists(const std::string& path);          // a file or a folder
bool isFile(const std::string& path);
bool isDirectory(const std::string& path);

std::string readText(const std::string& path);
Bytes readBytes(const std::string& path);

// Writes the whole content through a temporary file and a rename. The folder must exist.
void writeAtomic(const std::string& path, std::string_view content);
void writeAtomic(const std::string& path, const Bytes& content);

// Copies a file over the target (atomically, as writeAtomic does).
void copyFile(const std::string& from, const std::string& to);

// Deletes a file; nothing happens when it does not exist.
void removeFile(const std::string& path);
// Deletes a folder with everything in it; nothing happens when it does not exist.
void removeTree(const std::string& path);
// Creates a folder and any missing parents; nothing happens when it exists.
void createDirectories(const std::string& path);

// The part of a path before its last "/" (or "\"), or "" when there is none.
std::string parentFolder(const std::string& path);

}  // namespace hm::files
