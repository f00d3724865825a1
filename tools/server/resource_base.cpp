/*
 * Works out which folder of the tree each asked platform's addresses lead to. resourceBases finds
 * the line of the app's key, takes the platform's base from it and has judge test the raw field.
 * Troubles are returned as text in the result, not thrown, so the caller sees the state of both
 * platforms and decides what to refuse.
 */
#include "tools/server/resource_base.h"

#include "formats/app_identity.h"
#include "formats/file_list.h"
#include "formats/text_lines.h"
#include "formats/url_list.h"

namespace hm {

namespace {

std::string judge(const std::string& field, const std::string& platform) {
    // Tested first: "/res/\r" would otherwise be reported as lacking its closing slash, which
    // hides the real cause.
    if (field.find('\r') != std::string::npos)
        return "the " + platform + " path ends with a carriage return (a CRLF line end): every " + platform +
               " address built on it fails";
    if (field.empty() || field.front() != '/' || field.back() != '/')
        return "the " + platform + " path \"" + field +
               "\" must begin and end with \"/\": file names are appended to it directly";
    // "/res/" becomes "res". For a lone "/" the length is 1, and the condition keeps 1 - 2 from
    // wrapping round; the empty result is accepted as a base without a subfolder.
    std::string inner = field.substr(1, field.size() > 1 ? field.size() - 2 : 0);
    if (inner.empty()) return "";
    std::string why = relativePathProblem(inner);
    if (!why.empty()) return "the " + platform + " path \"" + field + "\" cannot be used: " + why;
    return "";
}

}  // namespace

std::string urlListAddress() { return urlListPath(kProductWord); }

std::vector<ResourceBase> resourceBases(const std::string& urlListText, bool android, bool ios) {
    const std::vector<std::string> lines = splitLines(urlListText);
    const std::string key = std::to_string(kAppKey);
    const int keyLine = urlListKeyLine(lines, key);
    std::vector<std::string> keyFields;
    // The line number counts from 1, and 0 means no line. The fields then stay empty, and the loop
    // leaves before using them.
    if (keyLine > 0) keyFields = splitFields(lines[static_cast<std::size_t>(keyLine - 1)]);
    std::vector<ResourceBase> out;
    struct Asked {
        bool wanted;
        UrlListPlatform platform;
        const char* name;
    };
    for (const Asked& a : {Asked{android, UrlListPlatform::Android, "android"}, Asked{ios, UrlListPlatform::Ios, "ios"}}) {
        const auto& [wanted, platform, name] = a;
        if (!wanted) continue;
        const int index = static_cast<int>(platform);
        ResourceBase b;
        b.platform = name;
        b.line = keyLine;
        if (keyLine == 0) {
            b.problem = "no line for this app's key " + key + ": phones get no resource address and stop at the build mark";
            out.push_back(b);
            continue;
        }
        // A line without this platform's field ends in the catch, so the index into keyFields
        // below is reached only when the field exists.
        try {
            // Relative to the tree's root: the phones' base URL left out.
            b.relative = resourceBase(lines, key, platform, kProductWord);
        } catch (const std::exception&) {
            b.problem = "the line for key " + key + " has no " + std::string(name) + " path (field " + std::to_string(index) +
                        "): every " + name + " start stops at the URL list";
            out.push_back(b);
            continue;
        }
        // The relative base is already filled in even when a problem is found, so callers have to
        // look at the problem before they use it.
        b.problem = judge(keyFields[static_cast<std::size_t>(index)], name);
        out.push_back(b);
    }
    return out;
}

}  // namespace hm
