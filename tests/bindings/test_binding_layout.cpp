// The shape of the script-facing surface, read from the sources: every host call that a file of
// managed/HostApi/ declares is bound in that file's twin in src/bindings/, and the script host
// holds only the mechanism (it reaches no UI element, transfer, resource or stored preference).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "UiElements" -> "ui_elements".
std::string twinName(const std::string& family) {
    std::string out;
    for (char c : family) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            if (!out.empty()) out += '_';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out + ".cpp";
}

std::size_t indentOf(const std::string& line) { return line.find_first_not_of(' '); }

// "Class::Method" of every internal call the file declares; the class is the nearest enclosing
// class or struct (the nearest one above it, indented less).
std::vector<std::string> declaredHostCalls(const fs::path& file) {
    static const std::regex type(R"(\b(?:class|struct)\s+([A-Za-z_][A-Za-z_0-9]*))");
    static const std::regex call(R"(\bextern\s+[^({]*?\b([A-Za-z_][A-Za-z_0-9]*)\s*\()");
    static const std::regex property(R"(\bextern\s+[^({]*?\b([A-Za-z_][A-Za-z_0-9]*)\s*\{)");
    std::vector<std::pair<std::size_t, std::string>> open;  // indentation, class name
    std::vector<std::string> calls;
    std::istringstream in(readAll(file));
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        std::size_t indent = indentOf(line);
        std::string code = line.substr(0, line.find("//"));
        std::smatch m;
        const bool internal = code.find("InternalCall") != std::string::npos;
        if (internal && std::regex_search(code, m, property)) {  // an extern property: its accessors
            while (!open.empty() && open.back().first >= indent) open.pop_back();
            const std::string owner = open.empty() ? std::string("?") : open.back().second;
            for (const char* accessor : {"get", "set"})
                if (code.find(std::string(accessor) + ";") != std::string::npos)
                    calls.push_back(owner + "::" + accessor + "_" + m[1].str());
        } else if (internal && std::regex_search(code, m, call)) {
            while (!open.empty() && open.back().first >= indent) open.pop_back();
            calls.push_back((open.empty() ? std::string("?") : open.back().second) + "::" + m[1].str());
        } else if (std::regex_search(code, m, type)) {
            while (!open.empty() && open.back().first >= indent) open.pop_back();
            open.emplace_back(indent, m[1].str());
        }
    }
    return calls;
}

TEST(BindingLayout, EveryHostCallIsBoundInItsTwinFile) {
    const fs::path api = fs::path(HM_SOURCE_DIR) / "managed/HostApi";
    const fs::path bindings = fs::path(HM_SOURCE_DIR) / "src/bindings";
    std::vector<std::string> unbound;
    int calls = 0;
    for (const auto& entry : fs::directory_iterator(api)) {
        if (entry.path().extension() != ".cs") continue;
        auto declared = declaredHostCalls(entry.path());
        if (declared.empty()) continue;
        const fs::path twin = bindings / twinName(entry.path().stem().string());
        const std::string text = fs::exists(twin) ? readAll(twin) : "";
        for (const auto& c : declared) {
            ++calls;
            if (text.find(">(\"" + c + "\")") == std::string::npos)
                unbound.push_back(entry.path().filename().string() + ": " + c + " (looked in " +
                                  twin.filename().string() + ")");
        }
    }
    EXPECT_GT(calls, 150);
    EXPECT_TRUE(unbound.empty()) << ::testing::PrintToString(unbound);
}

TEST(BindingLayout, TheScriptHostIncludesNoHostTypeFamily) {
    const std::vector<std::string> banned = {"\"platform/ui/",  "\"platform/transfer/", "\"platform/resources/",
                                             "\"platform/system/preferences", "\"launcher/", "\"ui/",
                                             "\"network/", "\"sdk/", "\"bindings/"};
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(fs::path(HM_SOURCE_DIR) / "src/scripthost")) {
        std::istringstream in(readAll(entry.path()));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#include", 0) != 0) continue;
            for (const auto& b : banned)
                if (line.find(b) != std::string::npos) found.push_back(entry.path().filename().string() + ": " + line);
        }
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
