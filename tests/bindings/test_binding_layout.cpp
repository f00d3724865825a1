// The shape of the script-facing surface, read from the sources: every host call that a file of
// managed/HostApi/ declares is bound in that file's twin in src/bindings/, and the script host
// holds only the mechanism (it reaches no UI element, transfer, resource or stored preference).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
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

// The declarations are read without std::regex: its AddressSanitizer build warns of values it
// uses before setting them (inside the library).
bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool nameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

// Whether a word starts at `at`: a word character with none before it.
bool wordStartsAt(const std::string& code, std::size_t at) {
    return at < code.size() && wordChar(code[at]) && (at == 0 || !wordChar(code[at - 1]));
}

// The name after the first "class" or "struct" of the line that a space and a name follow.
std::optional<std::string> typeName(const std::string& code) {
    for (std::size_t at = 0; at < code.size(); ++at) {
        if (!wordStartsAt(code, at)) continue;
        for (std::string_view keyword : {"class", "struct"}) {
            if (code.compare(at, keyword.size(), keyword) != 0) continue;
            std::size_t name = at + keyword.size(), spaces = name;
            while (name < code.size() && std::isspace(static_cast<unsigned char>(code[name]))) ++name;
            if (name == spaces || name == code.size() || !nameStart(code[name])) continue;
            std::size_t end = name;
            while (end < code.size() && wordChar(code[end])) ++end;
            return code.substr(name, end - name);
        }
    }
    return std::nullopt;
}

// For the first "extern" (followed by a space) whose first "(" or "{" after it is `bracket`:
// the name just before that bracket.
std::optional<std::string> externName(const std::string& code, char bracket) {
    const std::string_view keyword = "extern";
    for (std::size_t at = code.find(keyword); at != std::string::npos; at = code.find(keyword, at + 1)) {
        std::size_t after = at + keyword.size();
        if (!wordStartsAt(code, at) || after == code.size() || !std::isspace(static_cast<unsigned char>(code[after])))
            continue;
        std::size_t open = code.find_first_of("({", after + 1);
        if (open == std::string::npos || code[open] != bracket) continue;
        std::size_t end = open;
        while (end > after + 1 && std::isspace(static_cast<unsigned char>(code[end - 1]))) --end;
        std::size_t start = end;
        while (start > after + 1 && wordChar(code[start - 1])) --start;
        if (start == end || !wordStartsAt(code, start) || !nameStart(code[start])) continue;
        return code.substr(start, end - start);
    }
    return std::nullopt;
}

// "Class::Method" of every internal call the file declares; the class is the nearest enclosing
// class or struct (the nearest one above it, indented less).
std::vector<std::string> declaredHostCalls(const fs::path& file) {
    std::vector<std::pair<std::size_t, std::string>> open;  // indentation, class name
    std::vector<std::string> calls;
    std::istringstream in(readAll(file));
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        std::size_t indent = indentOf(line);
        std::string code = line.substr(0, line.find("//"));
        const bool internal = code.find("InternalCall") != std::string::npos;
        std::optional<std::string> name;
        if (internal && (name = externName(code, '{'))) {  // an extern property: its accessors
            while (!open.empty() && open.back().first >= indent) open.pop_back();
            const std::string owner = open.empty() ? std::string("?") : open.back().second;
            for (const char* accessor : {"get", "set"})
                if (code.find(std::string(accessor) + ";") != std::string::npos)
                    calls.push_back(owner + "::" + accessor + "_" + *name);
        } else if (internal && (name = externName(code, '('))) {
            while (!open.empty() && open.back().first >= indent) open.pop_back();
            calls.push_back((open.empty() ? std::string("?") : open.back().second) + "::" + *name);
        } else if ((name = typeName(code))) {
            while (!open.empty() && open.back().first >= indent) open.pop_back();
            open.emplace_back(indent, *name);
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
