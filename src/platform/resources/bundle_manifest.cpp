/*
 * Reads the bundle manifest's JSON into a map from bundle name to its listed dependencies, and
 * answers dependency queries from that map. parseBundleManifest checks each entry while filling
 * the map and the references between bundles afterwards, and returns the manifest only if both
 * passes succeed. The queries therefore do no checking, and an unknown name simply yields an empty
 * list.
 */
#include "platform/resources/bundle_manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "platform/resources/template_fields.h"

namespace hm {

std::vector<std::string> BundleManifest::allBundles() const {
    std::vector<std::string> out;
    for (auto& [name, deps] : direct_) out.push_back(name);
    return out;
}

std::vector<std::string> BundleManifest::directDependencies(const std::string& name) const {
    auto it = direct_.find(name);
    return it == direct_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> BundleManifest::allDependencies(const std::string& name) const {
    std::vector<std::string> out;
    // The bundle itself counts as seen from the start, so a cycle a, b, a yields only b for a, and
    // a bundle listing itself adds nothing.
    std::set<std::string> seen{name};
    std::vector<std::string> frontier{name};
    // Breadth first, so nearer dependencies come before farther ones.
    for (std::size_t i = 0; i < frontier.size(); ++i)
        for (auto& d : directDependencies(frontier[i]))
            if (seen.insert(d).second) {
                out.push_back(d);
                // The loop above goes by index because this append may reallocate the vector it is
                // walking.
                frontier.push_back(d);
            }
    return out;
}

namespace {
[[noreturn]] void refuse(const std::string& source, const std::string& what) {
    throw ResourceError("the resource-bundle manifest " + source + " " + what);
}
void checkName(const std::string& source, const std::string& name) {
    if (name.empty() || name.size() > 255) refuse(source, "has a bundle name that is empty or longer than 255 bytes");
}
}  // namespace

BundleManifest parseBundleManifest(const std::string& text, const std::string& source) {
    // With exceptions switched off, a syntax error gives a discarded value, so it can be reported
    // as a ResourceError like the other faults.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) refuse(source, "is not JSON");
    if (!j.is_object() || !j.contains("bundles") || !j["bundles"].is_object())
        refuse(source, "has no \"bundles\" object");
    const auto& bundles = j["bundles"];
    if (bundles.size() > kMaxManifestBundles) refuse(source, "lists more than " + std::to_string(kMaxManifestBundles) + " bundles");
    BundleManifest m;
    for (auto it = bundles.begin(); it != bundles.end(); ++it) {
        checkName(source, it.key());
        const auto& entry = it.value();
        if (!entry.is_object()) refuse(source, "has an entry for \"" + it.key() + "\" that is not an object");
        std::vector<std::string> deps;
        if (entry.contains("dependencies")) {
            const auto& d = entry["dependencies"];
            if (!d.is_array()) refuse(source, "gives \"" + it.key() + "\" dependencies that are not a list");
            for (auto& name : d) {
                if (!name.is_string()) refuse(source, "gives \"" + it.key() + "\" a dependency that is not a name");
                std::string n = name.get<std::string>();
                checkName(source, n);
                if (std::find(deps.begin(), deps.end(), n) != deps.end())
                    refuse(source, "lists the dependency \"" + n + "\" of \"" + it.key() + "\" twice");
                deps.push_back(std::move(n));
            }
        }
        m.direct_[it.key()] = std::move(deps);
    }
    // References are checked only once the map is complete, since a bundle may depend on one that
    // is read after it.
    for (auto& [name, deps] : m.direct_)
        for (auto& d : deps)
            if (!m.has(d)) refuse(source, "names the unknown bundle \"" + d + "\" as a dependency of \"" + name + "\"");
    return m;
}

}  // namespace hm
