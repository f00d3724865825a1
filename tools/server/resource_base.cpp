#include "tools/server/resource_base.h"

#include <tuple>

#include "launcher/app_const.h"
#include "launcher/text_lines.h"
#include "launcher/update_files.h"
#include "launcher/util.h"
#include "platform/system/device.h"

namespace hm {

namespace {

// The launcher reads the platform and the base URL from process-wide settings; the tools borrow
// them for one reading and put them back.
struct BorrowedSettings {
    PlatformKind platform = device().platform;
    std::string webUrl = AppConst::WebUrl;
    ~BorrowedSettings() {
        device().platform = platform;
        AppConst::WebUrl = webUrl;
    }
};

std::string judge(const std::string& field, const std::string& platform) {
    if (field.find('\r') != std::string::npos)
        return "the " + platform + " path ends with a carriage return (a CRLF line end): every " + platform +
               " address built on it fails";
    if (field.empty() || field.front() != '/' || field.back() != '/')
        return "the " + platform + " path \"" + field +
               "\" must begin and end with \"/\": file names are appended to it directly";
    std::string inner = field.substr(1, field.size() > 1 ? field.size() - 2 : 0);
    if (inner.empty()) return "";
    std::string why = relativePathProblem(inner);
    if (!why.empty()) return "the " + platform + " path \"" + field + "\" cannot be used: " + why;
    return "";
}

}  // namespace

std::string urlListAddress() { return AppConst::AppName + "/UrlManage.txt"; }

std::vector<ResourceBase> resourceBases(const std::string& urlListText, bool android, bool ios) {
    std::vector<std::string> lines = splitLines(urlListText);
    int keyLine = 0;
    std::vector<std::string> keyFields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        auto fields = splitFields(lines[i]);
        if (fields[0] == std::to_string(AppConst::AppIndex)) {
            keyLine = static_cast<int>(i + 1);
            keyFields = fields;
        }
    }
    std::vector<ResourceBase> out;
    BorrowedSettings borrowed;
    AppConst::WebUrl.clear();
    struct Asked {
        bool wanted;
        PlatformKind kind;
        const char* name;
        int index;
    };
    for (const Asked& a : {Asked{android, PlatformKind::Android, "android", 1}, Asked{ios, PlatformKind::IPhone, "ios", 2}}) {
        const auto& [wanted, kind, name, index] = a;
        if (!wanted) continue;
        ResourceBase b;
        b.platform = name;
        b.line = keyLine;
        device().platform = kind;
        if (keyLine == 0) {
            b.problem = "no line for this app's key " + std::to_string(AppConst::AppIndex) +
                        ": phones get no resource address and stop at the build mark";
            out.push_back(b);
            continue;
        }
        try {
            b.relative = Util::AppResDataPath(lines);
        } catch (const std::exception&) {
            b.problem = "the line for key " + std::to_string(AppConst::AppIndex) + " has no " + std::string(name) +
                        " path (field " + std::to_string(index) + "): every " + name + " start stops at the URL list";
            out.push_back(b);
            continue;
        }
        b.problem = judge(keyFields[static_cast<std::size_t>(index)], name);
        out.push_back(b);
    }
    return out;
}

}  // namespace hm
