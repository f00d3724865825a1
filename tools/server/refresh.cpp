/*
 * Plans the renewal of a tree's signed index: it hashes the lists as they lie, compares them with
 * the present index in both directions, and returns a plan with a single write. An index that is
 * absent or does not verify under this key is replaced without that comparison, and the summary
 * says so.
 */
#include "tools/server/refresh.h"

#include <algorithm>

#include "formats/app_identity.h"
#include "platform/system/files.h"
#include "tools/server/release_folder.h"
#include "tools/server/signing.h"
#include "tools/server/tree_index_writer.h"

namespace hm {

PublishPlan planRefresh(const RefreshOptions& o) {
    const SigningKey key = SigningKey::load(o.keyFile);
    // With no planned writes the reader answers from the disk alone. afterWrites refers to this
    // object, so it must outlive the reader.
    const WriteSequence none;
    const auto lists = indexedHashes(afterWrites(o.tree, none));
    // The URL list leads to all the other lists, so the result is empty just when that one is
    // missing.
    if (lists.empty()) throw PublishRefused("the tree has no Hollowmere/UrlManage.txt: publish a version first");
    const std::string path = treeIndexPath(kProductWord);
    PublishPlan plan;
    plan.summary = "refresh " + o.tree + "\n";
    const std::string file = o.tree + "/" + path;
    TreeIndex present;
    std::string why = files::isFile(file) ? verifyTreeIndex(key.publicHex(), files::readText(file), present)
                                          : std::string("there is none");
    if (why.empty()) {
        // Only an index whose lists still lie in the tree is renewed: a list changed by hand (or by
        // whoever broke into the server) is not signed over.
        for (auto& [address, hashes] : lists) {
            auto it = present.files.find(address);
            if (it == present.files.end())
                throw PublishRefused(address + " is not named by the tree's index: publish or pack write the index anew");
            // A passing index gives an old and a new hash for a changed list, so a match with
            // either is enough. The list as it lies has exactly one.
            if (std::find(it->second.begin(), it->second.end(), hashes.front()) == it->second.end())
                throw PublishRefused(address + " is not the text the tree's index gives: it changed outside publish and "
                                     "pack; check the tree, then publish or pack");
        }
        // The loop above cannot notice a list that has vanished. This one also stops a refresh
        // after a publish that broke off before writing a new list its passing index already
        // names.
        for (auto& [address, hashes] : present.files)
            if (!lists.count(address))
                throw PublishRefused(address + " is named by the tree's index but missing from the tree");
    } else {
        plan.summary += "  the present index is not renewed (" + why + "): a new one names the lists as they lie\n";
    }
    TreeIndex index;
    index.files = lists;
    const std::int64_t now = secondsNow();
    // Taken from the clock, or one above the present serial if that is not lower.
    index.serial = nextIndexSerial(o.tree, now);
    index.expires = now + o.indexLifetime;
    plan.summary += "  index     " + path + " (serial " + std::to_string(index.serial) + ", " +
                    std::to_string(index.files.size()) + " lists, expires " + utcText(index.expires) + ")\n";
    plan.writes.write(o.tree, path, signedTreeIndex(index, key));
    return plan;
}

}  // namespace hm
