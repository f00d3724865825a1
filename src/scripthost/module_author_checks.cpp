#include "scripthost/module_author_checks.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/tokentype.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/system/log.h"
#include "scripthost/constructor_code.h"
#include "scripthost/script_names.h"

namespace hm {

namespace {

constexpr std::array<std::string_view, 4> kLifecycle = {"OnCreate", "OnFirstRun", "OnFrame", "OnDestroy"};
constexpr std::size_t kMaxDistance = 2;
constexpr std::size_t kMaxLines = 40;     // warnings logged before the rest are only counted
constexpr int kMaxBaseDepth = 256;        // a longer base chain is not followed
constexpr std::uint32_t kStaticMethod = 0x0010;

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits between a and b ignoring ASCII case: letters added, dropped or changed, and neighbours
// swapped (each counts one). Only whether it is at most kMaxDistance matters, so longer names
// are not measured. Every method name of every component is measured at each start: the table
// lives on the stack (the lifecycle names are short, so a name measured is too).
std::size_t distance(std::string_view a, std::string_view b) {
    constexpr std::size_t kLongest = 16;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > kMaxDistance) return kMaxDistance + 1;
    if (a.size() > kLongest || b.size() > kLongest) return kMaxDistance + 1;
    // A cheap bound first: the letters one name has more of than the other each take an edit.
    int count[128] = {};
    for (char c : a) ++count[folded(c) & 127];
    for (char c : b) --count[folded(c) & 127];
    std::size_t more = 0, fewer = 0;
    for (int c : count) (c > 0 ? more : fewer) += static_cast<std::size_t>(c > 0 ? c : -c);
    if (std::max(more, fewer) > kMaxDistance) return kMaxDistance + 1;
    const std::size_t n = a.size(), m = b.size();
    std::size_t d[kLongest + 1][kLongest + 1];
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = folded(a[i - 1]) == folded(b[j - 1]);
            std::size_t v = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
                v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    return d[n][m];
}

}  // namespace

std::string_view missedLifecycleName(std::string_view name) {
    std::string_view best;
    std::size_t bestDistance = kMaxDistance + 1;
    for (std::string_view life : kLifecycle) {
        if (name == life) return {};
        if (std::size_t d = distance(name, life); d < bestDistance) {
            best = life;
            bestDistance = d;
        }
    }
    return best;
}

namespace {

bool isComponent(MonoClass* k, MonoClass* behaviourBase) {
    int depth = 0;
    for (MonoClass* p = mono_class_get_parent(k); p && depth < kMaxBaseDepth; p = mono_class_get_parent(p), ++depth)
        if (p == behaviourBase) return true;
    return false;
}

// The name of a field or method the token names in the module's own tables (a definition or a
// reference), or empty for other tokens and rows outside the table.
std::string memberName(MonoImage* image, std::uint32_t token) {
    int table = 0, column = 0;
    switch (token & 0xff000000u) {
        case MONO_TOKEN_FIELD_DEF: table = MONO_TABLE_FIELD, column = MONO_FIELD_NAME; break;
        case MONO_TOKEN_METHOD_DEF: table = MONO_TABLE_METHOD, column = MONO_METHOD_NAME; break;
        case MONO_TOKEN_MEMBER_REF: table = MONO_TABLE_MEMBERREF, column = MONO_MEMBERREF_NAME; break;
        default: return "";
    }
    const MonoTableInfo* info = mono_image_get_table_info(image, table);
    const std::uint32_t row = token & 0x00ffffffu;
    if (!info || row == 0 || row > static_cast<std::uint32_t>(mono_table_info_get_rows(info))) return "";
    const char* name = mono_metadata_string_heap(image, mono_metadata_decode_row_col(info, static_cast<int>(row - 1), column));
    return name ? name : "";
}

// An auto-property's hidden field ("<Level>k__BackingField") is shown as the property.
std::string shownFieldName(const std::string& field) {
    constexpr std::string_view hidden = ">k__BackingField";
    if (field.size() > hidden.size() + 1 && field[0] == '<' && field.ends_with(hidden))
        return field.substr(1, field.size() - hidden.size() - 1);
    return field;
}

struct ConstructorBody {
    bool onlyBaseCall = true;         // nothing but ldarg.0, a call of a .ctor, ret (and nops)
    std::vector<std::string> stored;  // the fields it stores into, in order, each once
};

// Reads the IL of an instance constructor. Field initialisers are compiled into it, so a body
// that does anything but call the base constructor holds code the host never runs.
ConstructorBody readConstructor(MonoImage* image, MonoMethod* ctor) {
    ConstructorBody body;
    MonoMethodHeader* header = mono_method_get_header(ctor);
    if (!header) return body;  // no IL to read (the runtime could not decode it): nothing to say
    std::uint32_t size = 0, maxStack = 0;
    const unsigned char* ip = mono_method_header_get_code(header, &size, &maxStack);
    const ConstructorCode code = readConstructorCode(ip ? std::span<const std::uint8_t>(ip, size)
                                                        : std::span<const std::uint8_t>());
    mono_metadata_free_mh(header);
    for (std::uint32_t token : code.storedFields) {
        std::string field = shownFieldName(memberName(image, token));
        if (!field.empty() && std::find(body.stored.begin(), body.stored.end(), field) == body.stored.end())
            body.stored.push_back(field);
    }
    body.onlyBaseCall = code.onlyCallAndReturn && memberName(image, code.calledToken) == ".ctor";
    return body;
}

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

void checkComponent(MonoImage* image, MonoClass* k, std::vector<std::string>& out) {
    const std::string name = qualifiedClassName(k);
    std::vector<std::string> stored, near;
    bool constructorCode = false;
    void* iter = nullptr;
    while (MonoMethod* m = mono_class_get_methods(k, &iter)) {
        const std::string_view method = mono_method_get_name(m);
        if (method == ".ctor" && !(mono_method_get_flags(m, nullptr) & kStaticMethod)) {
            ConstructorBody body = readConstructor(image, m);
            if (body.onlyBaseCall) continue;
            constructorCode = true;
            for (auto& f : body.stored)
                if (std::find(stored.begin(), stored.end(), f) == stored.end()) stored.push_back(f);
            continue;
        }
        std::string_view life = missedLifecycleName(method);
        if (life.empty()) continue;
        std::string line = name + "." + std::string(method) + " looks like the lifecycle method " + std::string(life) +
                           " but is not it, so it never runs";
        if (std::find(near.begin(), near.end(), line) == near.end()) near.push_back(line);  // overloads once
    }
    const std::string why = ", which never runs: the host creates script components without running constructors";
    if (!stored.empty())
        out.push_back(name + " initialises " + listed(stored) + " in its constructor" + why + " (set them in OnCreate)");
    else if (constructorCode)
        out.push_back(name + " has code in its constructor" + why + " (move it to OnCreate)");
    out.insert(out.end(), near.begin(), near.end());
}

}  // namespace

std::vector<std::string> moduleAuthorTraps(MonoImage* module, MonoClass* behaviourBase) {
    std::vector<std::string> out;
    if (!module || !behaviourBase) return out;
    const MonoTableInfo* types = mono_image_get_table_info(module, MONO_TABLE_TYPEDEF);
    const int rows = types ? mono_table_info_get_rows(types) : 0;
    for (int row = 2; row <= rows; ++row) {  // row 1 is the module's own pseudo type
        MonoClass* k = mono_class_get(module, MONO_TOKEN_TYPE_DEF | static_cast<std::uint32_t>(row));
        if (k && isComponent(k, behaviourBase)) checkComponent(module, k, out);
    }
    return out;
}

void warnModuleAuthorTraps(MonoImage* module, MonoClass* behaviourBase) {
    const std::vector<std::string> traps = moduleAuthorTraps(module, behaviourBase);
    for (std::size_t i = 0; i < traps.size() && i < kMaxLines; ++i) Log::error("script host: warning: " + traps[i]);
    if (traps.size() > kMaxLines)
        Log::error("script host: warning: " + std::to_string(traps.size() - kMaxLines) +
                   " more of the same in the module's script components are not listed");
}

}  // namespace hm
