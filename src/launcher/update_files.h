// The text files that the launcher reads from the app package and the update server, each
// parsed in one place: the packaged file list ("StreamingAssets.txt"), the version list
// ("VersionManage.txt"), the per-version file lists ("UpdateFile/<n>.txt"), version texts, the
// notice switch ("OpenServiceNotice.txt") and the relative paths the lists name. The URL list
// ("UrlManage.txt") is read by Util::AppResDataPath; the build mark ("Md5.txt") is opaque text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// A version text's comparable number: every "v" and "." removed, the rest a 64-bit decimal
// integer (white space around allowed). v1.0.5 gives 105, v1.10.0 gives 1100. None when the
// rest is not a number.
std::optional<std::int64_t> versionNumber(std::string_view text);

// Why a relative path from a list may not be used under the data folder, or "" when it may:
// an absolute path, a drive letter, a backslash, an empty, "." or ".." segment are refused.
std::string relativePathProblem(std::string_view path);

// The lines of the packaged file list: lines end with LF, CR or CR LF, and a final line break
// does not start another line (so an empty text has no lines).
std::vector<std::string> packagedListLines(std::string_view text);

// Why a list entry may not write the file at this relative path of the data folder, or "" when
// it may: the client's own files ("GameVersion.txt", the stored preferences) and its temporary
// files are its own to write, whatever case the list uses.
std::string clientOwnFileProblem(std::string_view path);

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

// The version list against the local version number. Lines whose flag is 1 and whose version
// is newer, in file order, give the list names (flag as written + version digits + ".txt") and
// the version texts; their sizes are summed in single precision. Lines that cannot be read are
// skipped and counted in `skippedCount`; the first few are described in `skipped`. Empty lines
// (a final line break included) are skipped silently.
struct VersionOffer {
    static constexpr std::size_t kMaxSkippedShown = 10;
    std::vector<std::string> txtList;
    std::vector<std::string> verName;
    float sizeSum = 0;
    std::vector<std::string> skipped;
    std::size_t skippedCount = 0;
};
VersionOffer parseVersionList(std::string_view text, std::int64_t localNumber);

// The size sum as the update prompt shows it: rounded to two decimals (halfway to even) and
// written in the shortest form (3 stays 3, 3.25 stays 3.25).
std::string formatDownloadSize(float sizeSum);

// A decimal number in single precision, white space around allowed. None when it is not one.
std::optional<float> parseSingle(std::string_view text);

// The notice switch: only the exact text "false" means no notice.
inline bool noticeIsOff(std::string_view text) { return text == "false"; }

// Replaces every capital X of a message by the text.
std::string fillMessage(std::string message, std::string_view x);

}  // namespace hm
