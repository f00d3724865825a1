#include "tools/server/check_index.h"

#include <algorithm>
#include <map>
#include <optional>

#include "formats/app_identity.h"
#include "formats/tree_index.h"
#include "platform/system/signature.h"
#include "tools/server/tree_index_writer.h"
#include "tools/server/tree_source.h"

namespace hm {

namespace {
constexpr std::int64_t kWeek = 7 * 24 * 3600;
}

void checkTreeIndex(TreeSource& source, const std::string& trustedKey, std::int64_t now, std::vector<Finding>& findings) {
    if (trustedKey.empty()) return;
    auto error = [&](const std::string& file, std::string message, std::string detail = "") {
        findings.push_back({Finding::Severity::Error, file, 0, std::move(message), std::move(detail), ""});
    };
    auto warning = [&](const std::string& file, std::string message) {
        findings.push_back({Finding::Severity::Warning, file, 0, std::move(message), "", ""});
    };
    const std::string path = treeIndexPath(kProductWord);
    Fetched fetched = source.fetch(path);
    if (!fetched.ok) {
        error(path, "is missing: verifying phones stop at the version check (hollowmere-server refresh TREE --key K writes one)",
              fetched.error);
        return;
    }
    TreeIndex index;
    if (std::string why = verifyTreeIndex(trustedKey, fetched.content, index); !why.empty()) {
        error(path, "is refused: " + why + "; verifying phones stop at the version check");
        return;
    }
    // The moment of expiry itself already counts as expired. An expired index is still compared
    // with the lists below, so both kinds of fault appear in one run.
    if (now >= index.expires)
        error(path, "expired at " + utcText(index.expires) +
                        ": verifying phones start their installed version and take no update (refresh it)");
    else if (index.expires - now < kWeek)
        warning(path, "expires at " + utcText(index.expires) + ", within a week: refresh it before then");
    // The lists as phones receive them, each read once.
    std::map<std::string, std::optional<std::string>> seen;
    // Absent lists are remembered as well as found ones, so a repeated request does not go back to
    // the source.
    TreeFileReader read = [&](const std::string& relative) -> std::optional<std::string> {
        auto it = seen.find(relative);
        if (it != seen.end()) return it->second;
        Fetched f = source.fetch(relative);
        return seen[relative] = f.ok ? std::optional<std::string>(f.content) : std::nullopt;
    };
    const auto lists = indexedHashes(read);
    for (auto& [address, hashes] : lists) {
        // The tests go from worst to mildest: not named, named with other hashes only, and named
        // with the right hash beside another one. Only the last is a warning, since the present
        // text is among those accepted.
        auto it = index.files.find(address);
        if (it == index.files.end())
            error(address, "is not named by the signed index of the tree: verifying phones refuse it");
        else if (std::find(it->second.begin(), it->second.end(), hashes.front()) == it->second.end())
            error(address, "is not the text the signed index of the tree gives: verifying phones refuse it");
        else if (it->second.size() > 1)
            warning(address, "is given two texts by the signed index of the tree: a publish or pack did not finish (run it "
                             "again, or refresh the tree)");
    }
    // The opposite direction: an address the index gives but the tree's own lists do not contain.
    for (auto& [address, hashes] : index.files)
        if (!lists.count(address)) warning(address, "is named by the signed index of the tree but is not in the tree");
}

}  // namespace hm
