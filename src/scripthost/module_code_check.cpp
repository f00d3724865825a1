#include "scripthost/module_code_check.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/tokentype.h>

#include <cstring>
#include <string_view>

namespace hm {

namespace {

// The runtime exports its verifier without a public header; these are its types as it exports
// them (a singly linked list of reports, each a message and a status).
struct VerifyList {
    void* data;
    VerifyList* next;
};
struct VerifyReport {
    char* message;
    int status;
};
constexpr int kVerifyError = 1, kVerifyNotVerifiable = 8, kVerifyFailFast = 16;

extern "C" {
VerifyList* mono_method_verify(MonoMethod* method, int level);
void mono_free_verify_list(VerifyList* list);
}

// A module compiled with unsafe code references this attribute on its module.
bool declaresUnverifiableCode(MonoImage* image) {
    const MonoTableInfo* refs = mono_image_get_table_info(image, MONO_TABLE_TYPEREF);
    const int rows = mono_table_info_get_rows(refs);
    for (int i = 0; i < rows; ++i) {
        std::uint32_t cols[MONO_TYPEREF_SIZE];
        mono_metadata_decode_row(refs, i, cols, MONO_TYPEREF_SIZE);
        if (std::strcmp(mono_metadata_string_heap(image, cols[MONO_TYPEREF_NAME]), "UnverifiableCodeAttribute") == 0 &&
            std::strcmp(mono_metadata_string_heap(image, cols[MONO_TYPEREF_NAMESPACE]), "System.Security") == 0)
            return true;
    }
    return false;
}

// A reference to a type or member of another assembly that is not there, as in a module built
// against another host API: the runtime raises a missing-member error into script code when the
// code that uses it runs, so the module is not refused for it.
bool missingOutsideMember(std::string_view message) {
    for (std::string_view what : {"Cannot load method from token 0x", "Cannot load field from token 0x",
                                  "Cannot load type from token 0x"}) {
        if (message.substr(0, what.size()) != what) continue;
        const std::string_view table = message.substr(what.size(), 2);
        return table == "01" || table == "0a" || table == "1b" || table == "2b";  // TypeRef, MemberRef, TypeSpec, MethodSpec
    }
    return false;
}

std::string methodName(MonoMethod* method) {
    MonoClass* k = mono_method_get_class(method);
    std::string ns = k ? mono_class_get_namespace(k) : "";
    std::string type = k ? mono_class_get_name(k) : "?";
    return (ns.empty() ? "" : ns + ".") + type + "." + mono_method_get_name(method);
}

}  // namespace

std::string moduleCodeFault(MonoImage* image) {
    const bool unsafeAllowed = declaresUnverifiableCode(image);
    const MonoTableInfo* methods = mono_image_get_table_info(image, MONO_TABLE_METHOD);
    const int rows = mono_table_info_get_rows(methods);
    for (int i = 0; i < rows; ++i) {
        MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | static_cast<std::uint32_t>(i + 1), nullptr);
        if (!method) return "the method row " + std::to_string(i + 1) + " cannot be loaded";
        VerifyList* reports = mono_method_verify(method, kVerifyError | kVerifyFailFast);
        std::string fault;
        for (VerifyList* r = reports; r && fault.empty(); r = r->next) {
            auto* report = static_cast<VerifyReport*>(r->data);
            if (!report) continue;
            const std::string_view message = report->message ? report->message : "";
            if ((report->status == kVerifyError && !missingOutsideMember(message)) ||
                (report->status == kVerifyNotVerifiable && !unsafeAllowed))
                fault = methodName(method) + ": " + (report->message ? report->message : "unverifiable code");
        }
        mono_free_verify_list(reports);
        if (!fault.empty()) return fault;
    }
    return "";
}

}  // namespace hm
