// The signed index of an update-server tree as the tools write it: which files it names (the URL
// list, each resource base's version list, the list of every version phones take and the pack
// list, as they lie in the tree), its serial (the writing time in seconds, or one more than the
// index it replaces when that is higher, so it only grows) and its expiry. `publish`, `pack` and
// `refresh` add it as the last write of their plans.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/tree_index.h"
#include "tools/server/write_sequence.h"

namespace hm {

class SigningKey;

// How long a new index holds by default: 30 days.
inline constexpr std::int64_t kDefaultIndexLifetime = 30 * 24 * 3600;

// Reads a file of the tree by its address relative to the root; none when it does not exist.
using TreeFileReader = std::function<std::optional<std::string>(const std::string& relative)>;

// The addresses a phone reads from the tree and the index must name, those that exist.
std::vector<std::string> indexedAddresses(const TreeFileReader& read);

// The files' hashes as the reader gives them, for the index.
std::map<std::string, std::vector<std::string>> indexedHashes(const TreeFileReader& read);

// The tree's files as they will be once the writes have run (the last write of a file wins).
TreeFileReader afterWrites(const std::string& root, const WriteSequence& writes);

// The serial for an index that replaces the tree's present one (if any) at `now`.
std::uint64_t nextIndexSerial(const std::string& root, std::int64_t now);

// The signed index text.
std::string signedTreeIndex(const TreeIndex& index, const SigningKey& key);

// The writes of a plan with the tree's index around them, signed and expiring `lifetime` seconds
// from now: when they change a list the index names, first a passing index that gives each such
// list's old and new text (a phone reading the tree meanwhile takes either, never a mix of an old
// index and a new list), then the writes, then the index of the tree as they leave it. The passing
// index holds a day at most, should the run stop before the end. Lines for the plan go to
// `summary`. Throws PublishRefused when the index would exceed what a client receives.
WriteSequence withTreeIndex(const WriteSequence& writes, const std::string& root, const SigningKey& key,
                            std::int64_t lifetime, std::string& summary);

std::int64_t secondsNow();
// A moment for people: "2027-01-24 13:45 UTC".
std::string utcText(std::int64_t seconds);

}  // namespace hm
