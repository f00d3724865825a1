// The manifest of a set of resource bundles: every bundle's name with the names of the bundles
// it depends on. It comes with an update, so it is outside input: parseBundleManifest is the one
// place that reads it, and refuses anything but the form below, naming the source.
//   { "bundles": { "heroes.bundle": { "dependencies": ["common.bundle"] },
//                  "common.bundle": { "dependencies": [] } } }
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hm {

class BundleManifest {
public:
    // The bundle names, in name order.
    std::vector<std::string> allBundles() const;
    bool has(const std::string& name) const { return direct_.count(name) != 0; }
    // The dependencies the manifest lists for the bundle (empty for an unknown name).
    std::vector<std::string> directDependencies(const std::string& name) const;
    // Every bundle reached through dependencies, nearest first, each once, the bundle itself not
    // included (a cycle ends where it comes back).
    std::vector<std::string> allDependencies(const std::string& name) const;

private:
    friend BundleManifest parseBundleManifest(const std::string& text, const std::string& source);
    std::map<std::string, std::vector<std::string>> direct_;
};

// Throws ResourceError naming `source` when the text is not a manifest of the form above, a
// name is empty or too long, a bundle lists a dependency twice or names a bundle that the
// manifest does not list, or there are more than kMaxManifestBundles bundles.
BundleManifest parseBundleManifest(const std::string& text, const std::string& source);

inline constexpr std::size_t kMaxManifestBundles = 10000;

}  // namespace hm
