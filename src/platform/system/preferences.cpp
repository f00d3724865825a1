/*
 * Keeps integers in a map and mirrors them to a JSON file. The constructor fills the map through
 * parsePreferences; afterwards reads are served from memory, and a change rewrites the whole file
 * while the mutex is held, so saves follow the order of the changes. Read and write failures are
 * logged and the program goes on with what is in memory.
 */
#include "platform/system/preferences.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>

#include "platform/system/device.h"
#include "platform/system/files.h"
#include "platform/system/log.h"

namespace hm {

ParsedPreferences parsePreferences(const std::string& text) {
    ParsedPreferences out;
    auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) {
        out.damaged = true;
        return out;
    }
    for (auto& [key, value] : doc.items()) {
        // The unsigned test is needed because reading a huge number as int64_t wraps:
        // 18446744073709551615 would become -1 and pass the range checks. A value written as 1.0
        // counts as a float and is dropped.
        if (value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
            value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max() &&
            !(value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()))
            out.values[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
        else
            out.dropped.push_back(key);
    }
    return out;
}

Preferences::Preferences(std::string path) : path_(std::move(path)) { load(); }

// Runs only from the constructor, before other threads can see the object, so it takes no lock. A
// file that does not exist leaves the map empty without a log line.
void Preferences::load() {
    if (!files::isFile(path_)) return;
    std::string text;
    try {
        text = files::readText(path_);
    } catch (const std::exception& e) {
        Log::error(std::string("stored preferences: ") + e.what() + "; starting empty");
        return;
    }
    ParsedPreferences parsed = parsePreferences(text);
    if (parsed.damaged) {
        Log::error("stored preferences: " + path_ + " is damaged; starting empty (kept as " + path_ +
                   ".damaged)");
        try {
            // The copy has to come before the next change, since save then replaces the damaged
            // file with the new map alone.
            files::copyFile(path_, path_ + ".damaged");
        } catch (const std::exception&) {
        }
        return;
    }
    for (auto& key : parsed.dropped)
        Log::error("stored preferences: the value of \"" + key + "\" is not a 32-bit integer; dropped");
    // Dropped keys are not carried along, so the next save removes them from the file too.
    values_ = std::move(parsed.values);
}

void Preferences::save() {
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    try {
        files::createDirectories(files::parentFolder(path_));
        files::writeAtomic(path_, doc.dump(1) + "\n");
    } catch (const std::exception& e) {
        // The value stays in memory; the next change tries to write again.
        Log::error(std::string("stored preferences: cannot save: ") + e.what());
    }
}

bool Preferences::HasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

std::int32_t Preferences::GetInt(const std::string& key, std::int32_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Preferences::SetInt(const std::string& key, std::int32_t value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    save();
}

void Preferences::DeleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Deleting a key that is not stored writes nothing.
    if (values_.erase(key)) save();
}

void Preferences::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    save();
}

Preferences& storedPreferences() {
    static std::mutex mutex;
    static std::unique_ptr<Preferences> current;
    std::lock_guard lock(mutex);
    std::string folder = device().persistentFolder.empty() ? "." : device().persistentFolder;
    std::string path = folder + "/" + Preferences::fileName();
    // Replacing the object destroys the old one, so a returned reference lasts only until a call
    // that finds another folder; fetch it anew for each use.
    if (!current || current->path() != path) current = std::make_unique<Preferences>(path);
    return *current;
}

}  // namespace hm
