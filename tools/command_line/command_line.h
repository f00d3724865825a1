// The command-line conventions both programs (hollowmere and hollowmere-server) keep, on CLI11:
// the validators for their values (one place, built on value_checks), --version, the exit
// statuses, and a parse that turns any complaint into one line on standard error naming the
// argument (a mistyped subcommand or option names the nearest one) and exit status 2.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "tools/command_line/value_checks.h"

namespace hm::cli {

// The exit statuses shared by both programs; each program lists its own in --help.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The version of this build (the CMake project's version).
const char* programVersion();

// --version, printing "<program> <version>".
void addVersionFlag(CLI::App& app, const std::string& program);

// Parses argv; nullopt to go on, otherwise the exit status: 0 after --help or --version, 2 after
// a complaint (its one line written to standard error as "<program>: ...").
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, const std::string& program);

// Validators. Their descriptions are what --help shows after the type.
CLI::Validator wholeNumber(std::uint64_t min = 0, std::uint64_t max = UINT64_MAX);
CLI::Validator positiveNumber();
CLI::Validator nonNegativeNumber();
// An existing folder, or a path where one can be made (nothing but folders on the way there).
CLI::Validator folderOrNew();
// A file to be written: not a folder, in a folder that exists.
CLI::Validator fileToWrite();
// An update server's base URL (http:// or https://, ending in /).
CLI::Validator baseUrl();
// An update-server tree: a folder, or its server's URL.
CLI::Validator treeAddress();
// A numeric IPv4 address or a host name, replaced by the address it resolves to.
CLI::Validator ipv4Host();
CLI::Validator faultSetting(FaultSetting::Shape shape);
// One of the client's platform kinds (android, iphone, windows-editor, windows-player, other).
CLI::Validator platformKind();
CLI::Validator nonEmpty();

}  // namespace hm::cli
