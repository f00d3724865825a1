/*
 * Turns JSON text into a filled managed object by walking the parsed document and the class
 * together. jsonToObject parses the whole text first, then build makes one object and hands each
 * key that names a field to assign, which checks the value against the field's type and goes back
 * to build for a nested class. The first failure puts its reason in `error` and ends every level
 * with null or false, so a half-filled object is not returned.
 */
#include "scripthost/json_mapper.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <nlohmann/json.hpp>

#include <cstdint>

#include "scripthost/script_runtime.h"

namespace hm {

namespace {

// The outermost object is at depth 0 and each nested one adds 1, so 33 objects inside one another
// pass and a 34th is refused. This bounds the recursion between build and assign, whose depth the
// text decides.
constexpr int kMaxDepth = 32;

// The nearest class wins: the search starts at the class itself and climbs, so a field redeclared
// in a derived class is filled rather than its base's.
MonoClassField* findField(MonoClass* klass, const std::string& name) {
    for (MonoClass* k = klass; k; k = mono_class_get_parent(k))
        if (MonoClassField* f = mono_class_get_field_from_name(k, name.c_str())) return f;
    return nullptr;
}

MonoObject* build(ScriptDomain& d, MonoClass* klass, const nlohmann::json& j, std::string& error, int depth);

// The runtime takes a value-type field as the address of a local of the field's exact width, but a
// reference field as the object pointer itself; mixing the two up would store an address as data.
// JSON null fits strings and classes only, so null for an integer fails.
bool assign(ScriptDomain& d, MonoObject* obj, MonoClassField* field, const nlohmann::json& v, std::string& error,
            int depth) {
    MonoType* type = mono_field_get_type(field);
    const std::string name = mono_field_get_name(field);
    auto bad = [&](const char* want) {
        error = "the value of \"" + name + "\" is not " + std::string(want);
        return false;
    };
    switch (mono_type_get_type(type)) {
        case MONO_TYPE_I4: {
            // The parser holds 2.0 as a floating-point number, so it is refused here while 2
            // passes.
            if (!v.is_number_integer()) return bad("an integer");
            // Read at 64 bits first, so that 2147483648 is refused instead of being cut to a
            // negative number.
            std::int64_t x = v.get<std::int64_t>();
            if (x < INT32_MIN || x > INT32_MAX) return bad("a 32-bit integer");
            std::int32_t y = static_cast<std::int32_t>(x);
            mono_field_set_value(obj, field, &y);
            return true;
        }
        case MONO_TYPE_I8: {
            if (!v.is_number_integer()) return bad("an integer");
            std::int64_t y = v.get<std::int64_t>();
            mono_field_set_value(obj, field, &y);
            return true;
        }
        case MONO_TYPE_R4: {
            if (!v.is_number()) return bad("a number");
            float y = v.get<float>();
            mono_field_set_value(obj, field, &y);
            return true;
        }
        case MONO_TYPE_R8: {
            if (!v.is_number()) return bad("a number");
            double y = v.get<double>();
            mono_field_set_value(obj, field, &y);
            return true;
        }
        case MONO_TYPE_BOOLEAN: {
            if (!v.is_boolean()) return bad("true or false");
            MonoBoolean y = v.get<bool>();
            mono_field_set_value(obj, field, &y);
            return true;
        }
        case MONO_TYPE_STRING: {
            if (v.is_null()) {
                mono_field_set_value(obj, field, nullptr);
                return true;
            }
            if (!v.is_string()) return bad("a string");
            MonoString* s = mono_string_new(d.raw(), v.get<std::string>().c_str());
            mono_field_set_value(obj, field, s);
            return true;
        }
        case MONO_TYPE_CLASS: {
            if (v.is_null()) {
                mono_field_set_value(obj, field, nullptr);
                return true;
            }
            MonoObject* inner = build(d, mono_class_from_mono_type(type), v, error, depth + 1);
            if (!inner) return false;
            mono_field_set_value(obj, field, inner);
            return true;
        }
        // Arrays, enums, structs and generic types such as a List end here, even for a null value.
        // Unlike an unknown key, which build skips, this fails the whole mapping.
        default: error = "the field \"" + name + "\" is of a kind the mapper does not fill"; return false;
    }
}

MonoObject* build(ScriptDomain& d, MonoClass* klass, const nlohmann::json& j, std::string& error, int depth) {
    if (depth > kMaxDepth) {
        error = "the JSON nests deeper than " + std::to_string(kMaxDepth);
        return nullptr;
    }
    if (!j.is_object()) {
        error = std::string("a ") + mono_class_get_name(klass) + " needs a JSON object";
        return nullptr;
    }
    MonoObject* obj = mono_object_new(d.raw(), klass);
    MonoObject* exception = nullptr;
    // Runs before the fields are set, so the JSON overrides what the constructor assigned, and a
    // field the JSON does not name keeps its default.
    if (MonoMethod* ctor = mono_class_get_method_from_name(klass, ".ctor", 0))
        mono_runtime_invoke(ctor, obj, nullptr, &exception);
    if (exception) {
        error = ScriptDomain::describe(exception);
        return nullptr;
    }
    // The parsed object is sorted by key, so with several bad values the error names the first by
    // key, not by place in the text.
    for (auto& [key, value] : j.items()) {
        MonoClassField* field = findField(klass, key);
        if (!field) continue;  // keys the class does not have are left out
        if (!assign(d, obj, field, value, error, depth)) return nullptr;
    }
    return obj;
}

}  // namespace

MonoObject* jsonToObject(ScriptDomain& d, MonoClass* klass, const std::string& json, std::string& error) {
    auto doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        error = "the text is not JSON";
        return nullptr;
    }
    return build(d, klass, doc, error, 0);
}

}  // namespace hm
