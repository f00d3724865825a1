// The command line of `refresh` and the index's lifetime option that publish and pack share:
// `--expires-in` takes seconds or a number with a unit (30d, 12h, 90m, 45s).
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <map>

#include "tools/server/refresh.h"

namespace hm {

inline void addExpiryOption(CLI::App* command, std::int64_t& seconds) {
    static const std::map<std::string, std::int64_t> units{{"s", 1}, {"m", 60}, {"h", 3600}, {"d", 86400}};
    command
        ->add_option("--expires-in", seconds,
                     "how long the signed index of the tree holds: seconds, or with a unit: 30d, 12h, 90m (default 30d)")
        ->transform(CLI::AsNumberWithUnit(units, CLI::AsNumberWithUnit::CASE_SENSITIVE))
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{100} * 365 * 86400));
}

struct RefreshCommand {
    RefreshOptions options;
    CLI::App* cli = nullptr;

    explicit RefreshCommand(CLI::App& app) {
        cli = app.add_subcommand("refresh", "renew the signed index of TREE (a higher serial, a new expiry); publishes nothing");
        cli->add_option("tree", options.tree, "the server's root folder")->required()->check(CLI::ExistingDirectory);
        cli->add_option("--key", options.keyFile, "the publisher's private key")->required()->check(CLI::ExistingFile);
        addExpiryOption(cli, options.indexLifetime);
    }
    bool chosen() const { return static_cast<bool>(*cli); }
    // `runPlan` prints and runs the plan, as for publish and pack.
    int run(const std::function<int(const std::function<PublishPlan()>&, bool)>& runPlan) {
        return runPlan([&] { return planRefresh(options); }, false);
    }
};

}  // namespace hm
