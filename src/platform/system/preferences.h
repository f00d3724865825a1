// Stored preferences: 32-bit integers by string key, kept in one file of the writable folder.
// Every change is written at once through a temporary file and a rename, so a kill never loses
// or corrupts what was stored. A damaged file is reported in the log, kept aside as
// "<file>.damaged", and read as empty. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hm {

// What a preferences file holds: the integers of a well-formed file; `damaged` when the text is
// not a JSON object; the keys whose values were dropped because they are not 32-bit integers.
struct ParsedPreferences {
    bool damaged = false;
    std::map<std::string, std::int32_t> values;
    std::vector<std::string> dropped;
};
ParsedPreferences parsePreferences(const std::string& text);

class Preferences {
public:
    // Reads the file if it exists. The file name inside the writable folder is fileName().
    explicit Preferences(std::string path);

    static constexpr const char* fileName() { return "preferences.json"; }

    bool HasKey(const std::string& key) const;
    std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0) const;
    void SetInt(const std::string& key, std::int32_t value);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    const std::string& path() const { return path_; }

private:
    void load();
    void save();  // caller holds mutex_

    std::string path_;
    mutable std::mutex mutex_;
    std::map<std::string, std::int32_t> values_;
};

// The stored preferences of this process, in the persistent writable folder of the device facts
// (the working directory when none is set). Reopened when that folder changes.
Preferences& storedPreferences();

}  // namespace hm
