// The file lists of the update server and the package, line by line: the packaged file list
// ("StreamingAssets.txt"), the per-version file lists ("UpdateFile/<n>.txt") and the pack list
// share one line form, "md5|relative path" with the file's SHA-256 and size after the path in
// signed lists. The relative paths they name are judged here, so that no list may write outside
// the data folder or over the client's own files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// Why a relative path from a list may not be used under the data folder, or "" when it may:
// an absolute path, a drive letter, a backslash, an empty, "." or ".." segment are refused.
std::string relativePathProblem(std::string_view path);

// The lines of the packaged file list: lines end with LF, CR or CR LF, and a final line break
// does not start another line (so an empty text has no lines).
std::vector<std::string> packagedListLines(std::string_view text);

// Why a list entry may not write the file at this relative path of the data folder, or "" when
// it may: the client's own files ("GameVersion.txt", the stored preferences, the serial of the
// latest signed index of the update tree it accepted) and its temporary
// files are its own to write, whatever case the list uses.
std::string clientOwnFileProblem(std::string_view path);
inline constexpr const char* kIndexSerialFile = "TreeIndexSerial.txt";

// One line of a file list: field 1 is the file's relative path. `problem` tells why the line
// cannot be used (too few fields, or a path that is refused); then `path` is empty.
struct ListEntry {
    std::string line;
    std::string path;
    std::string problem;
};
ListEntry parseListEntry(const std::string& line);

// One line of a signed file list: field 1 the path (as above), field 2 the file's SHA-256 (64
// lowercase hexadecimal digits), field 3 its size in bytes (decimal digits). `problem` tells why
// the line cannot be used; then the other members are empty.
struct HashedEntry {
    std::string path;
    std::string sha256;
    std::uint64_t size = 0;
    std::string problem;
};
HashedEntry parseHashedListEntry(const std::string& line);

}  // namespace hm
