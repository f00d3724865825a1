// The launcher's folders and small file utilities: the data folder, the module folder and the
// packaged content URL of each platform kind, the resource base URL picked from the update
// server's URL list, version texts, a file's MD5 text and two network questions. Stateless; the
// utilities raise errors (exceptions) to their callers.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace hm {

class Util {
public:
    Util() = default;

    static std::string AppDataPath();
    static std::string AppBuildResPath(int target);
    static std::string AppContentPath();
    // Throws std::out_of_range on a matching line without the field this platform needs.
    static std::string AppResDataPath(const std::vector<std::string>& lines);
    // Throws std::invalid_argument on an entry with fewer than three parts or a non-number.
    static std::array<int, 3> AppVersion(const std::vector<std::string>& versions);
    static std::string DataPath();
    static std::string DllDataPath();
    static std::string GetStreamingAssetsPath();
    static std::string GetRelativePath();
    // Throws std::runtime_error("md5file() fail, error:" + cause).
    static std::string md5file(const std::string& file);
    static bool NetAvailable();
    static bool IsWifi();
};

}  // namespace hm
