/*
 * Parses a command line with CLI11 and gives back either nothing, meaning go on, or an exit code.
 * A failed parse becomes one line on the error stream: the path of the chosen subcommands, the
 * complaint with the nearest known name where a word was mistyped, and a pointer to the help. The
 * validators run inside the parse; an empty string accepts the value, and other text rejects it
 * and ends up in that line.
 */
#include "tools/command_line/command_line.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "platform/system/device.h"
#include "platform/system/log.h"

#ifndef HM_VERSION
#define HM_VERSION "0.0.0"
#endif

namespace hm::cli {

namespace {

namespace fs = std::filesystem;

// Every long option name of the command and of the subcommands chosen below it.
void optionNames(const CLI::App& app, std::vector<std::string>& names) {
    for (const CLI::Option* o : app.get_options())
        for (const auto& n : o->get_lnames()) names.push_back("--" + n);
    // Without a filter only the subcommands picked on this command line come back, so a suggestion
    // does not name an option of another one.
    for (const CLI::App* sub : app.get_subcommands()) optionNames(*sub, names);
}

std::vector<std::string> subcommandNames(CLI::App& app) {
    std::vector<std::string> names;
    // The filter that accepts everything gives all declared subcommands, chosen or not.
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(sub->get_name());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// "hollowmere-server publish" when the complaint is about a subcommand's arguments.
std::string commandPath(CLI::App& app, const std::string& program) {
    std::string path = program;
    for (CLI::App* at = &app;;) {
        auto chosen = at->get_subcommands();
        if (chosen.empty()) break;
        at = chosen.front();
        path += " " + at->get_name();
    }
    return path;
}

// The complaint as one line; a word that is no subcommand or option names the nearest one.
std::string complaint(CLI::App& app, const CLI::ParseError& e) {
    std::vector<std::string> subcommands = subcommandNames(app);
    // Words the parser could not place are reported ahead of the exception's own text, and only
    // the first of them: those left at the top, then those left at the subcommands.
    std::vector<std::string> extras = app.remaining();
    for (CLI::App* sub : app.get_subcommands())
        for (auto& r : sub->remaining()) extras.push_back(r);
    if (!extras.empty()) {
        const std::string& word = extras.front();
        if (word.rfind("-", 0) == 0) {
            std::vector<std::string> names;
            optionNames(app, names);
            // --prot=80 is looked up as --prot; without a = the whole word stays.
            std::string name = word.substr(0, word.find('='));
            std::string near = nearestName(name, names);
            return "unknown option " + logQuote(name, 60) + (near.empty() ? "" : "; did you mean " + near + "?");
        }
        // Once a subcommand is chosen, a further word is a surplus argument and not a mistyped
        // subcommand.
        if (!subcommands.empty() && app.get_subcommands().empty()) {
            std::string near = nearestName(word, subcommands);
            return "unknown subcommand " + logQuote(word, 60) +
                   (near.empty() ? "; the subcommands: " + joined(subcommands) : "; did you mean " + near + "?");
        }
        return "unexpected argument " + logQuote(word, 60);
    }
    std::string what = e.what();
    // Matched against CLI11's own wording; if that text changes, the plain message is shown
    // without the list.
    if (what == "A subcommand is required") return "a subcommand is required: " + joined(subcommands);
    for (char& c : what)
        if (c == '\n') c = ' ';
    return what;
}

}  // namespace

const char* programVersion() { return HM_VERSION; }

void addVersionFlag(CLI::App& app, const std::string& program) {
    app.set_version_flag("--version", program + " " + programVersion(), "print the version and exit");
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, const std::string& program) {
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::CallForHelp& e) {
        // This and the next two derive from ParseError, so they are caught ahead of it; otherwise
        // --help or --version would print a complaint and return the usage code.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", commandPath(app, program).c_str(), complaint(app, e).c_str(),
                     commandPath(app, program).c_str());
        return kExitUsage;
    }
}

CLI::Validator wholeNumber(std::uint64_t min, std::uint64_t max) {
    return CLI::Validator([min, max](std::string& v) { return checkWholeNumber(v, min, max); }, "");
}

CLI::Validator positiveNumber() {
    return CLI::Validator([](std::string& v) { return checkPositiveNumber(v); }, "POSITIVE");
}

CLI::Validator nonNegativeNumber() {
    return CLI::Validator([](std::string& v) { return checkPositiveNumber(v, nullptr, true); }, "NONNEGATIVE");
}

CLI::Validator folderOrNew() {
    return CLI::Validator(
        [](std::string& v) -> std::string {
            if (v.empty()) return "expected a folder, got an empty path";
            std::error_code ec;
            // Made absolute first, because a bare name such as out has an empty parent, and the
            // walk would end before it looked at the current folder.
            fs::path p = fs::absolute(v, ec);
            if (ec) return "cannot read the path " + logQuote(v, 120) + ": " + ec.message();
            // The path itself, else the nearest part of it that exists, must be a folder.
            for (fs::path at = p.lexically_normal(); !at.empty(); at = at.parent_path()) {
                auto status = fs::status(at, ec);
                // A missing part may set ec too, so it is told apart first and the walk goes on to
                // the parent. With only /data present, /data/a/b passes two missing parts and is
                // accepted at /data; if /data/a is a file, it is refused there.
                if (status.type() == fs::file_type::not_found) {
                    // The root is its own parent, so the walk has to stop here or it would never
                    // end.
                    if (at == at.parent_path()) break;
                    continue;
                }
                if (ec) return "cannot read " + logQuote(at.string(), 120) + ": " + ec.message();
                if (status.type() == fs::file_type::directory) return {};
                return at == p.lexically_normal() ? logQuote(v, 120) + " is a file, not a folder"
                                                  : logQuote(at.string(), 120) + " is a file, so no folder can be made at " +
                                                        logQuote(v, 120);
            }
            return {};
        },
        "");
}

CLI::Validator fileToWrite() {
    return CLI::Validator(
        [](std::string& v) -> std::string {
            if (v.empty()) return "expected a file name, got an empty path";
            std::error_code ec;
            fs::path p = fs::absolute(v, ec);
            if (ec) return "cannot read the path " + logQuote(v, 120) + ": " + ec.message();
            if (fs::is_directory(p, ec)) return logQuote(v, 120) + " is a folder, not a file";
            // Unlike folderOrNew, the parent must exist already; an existing file at the path is
            // accepted.
            if (!fs::is_directory(p.parent_path(), ec))
                return "the folder of " + logQuote(v, 120) + " does not exist (" + logQuote(p.parent_path().string(), 120) + ")";
            return {};
        },
        "");
}

CLI::Validator baseUrl() {
    return CLI::Validator([](std::string& v) { return checkBaseUrl(v); }, "URL");
}

CLI::Validator treeAddress() {
    return CLI::Validator([](std::string& v) { return checkTreeAddress(v); }, "");
}

CLI::Validator ipv4Host() {
    return CLI::Validator(
        [](std::string& v) {
            std::string numeric;
            std::string why = resolveIpv4Host(v, numeric);
            // The option receives the changed text, so the program sees the numeric address; a
            // failed lookup leaves the word as typed.
            if (why.empty()) v = numeric;
            return why;
        },
        "");
}

CLI::Validator platformKind() {
    return CLI::Validator(
        [](std::string& v) {
            // Only checks: the value stays text. The names in the message are written out here and
            // have to follow parsePlatformKind by hand.
            return parsePlatformKind(v) ? std::string()
                                        : "unknown platform kind " + logQuote(v, 60) +
                                              " (android, iphone, windows-editor, windows-player, other)";
        },
        "");
}

CLI::Validator nonEmpty() {
    return CLI::Validator([](std::string& v) { return v.empty() ? std::string("must not be empty") : std::string(); }, "");
}

CLI::Validator faultSetting(FaultSetting::Shape shape) {
    return CLI::Validator([shape](std::string& v) { return parseFaultSetting(v, shape); }, "");
}

}  // namespace hm::cli
