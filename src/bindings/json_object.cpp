// The JSON object of managed/HostApi/JsonObject.cs for the script module: bodies held for their
// managed objects by handle, field reads from the body's one read (network/pomelo/body_value.h),
// and the copies with one key set. Managed strings are made only of what is read.
#include "bindings/json_object.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "network/pomelo/body_value.h"
#include "network/pomelo/json_body.h"
#include "network/pomelo/json_text.h"

namespace hm {

using bindings::bind;
using bindings::bindFromAnyThread;
using bindings::dom;

namespace {

using pomelo::BodyValue;
using pomelo::JsonBody;

// What a managed JsonObject reads from: a body (whose text it shows) or an object inside one.
struct Held {
    JsonBody body;
    BodyValue value;
    bool whole = true;  // the body itself, not a value inside it
};

// Handles count up and are never reused; the finalizer thread releases them.
std::mutex heldLock;
std::unordered_map<std::int64_t, Held>& held() {
    static auto* table = new std::unordered_map<std::int64_t, Held>();  // outlives the runtime's last finalizer
    return *table;
}
std::int64_t nextHandle = 0;

std::int64_t hold(Held h) {
    std::lock_guard lock(heldLock);
    std::int64_t id = ++nextHandle;
    held().emplace(id, std::move(h));
    return id;
}

std::optional<Held> heldOf(std::int64_t h) {
    std::lock_guard lock(heldLock);
    auto it = held().find(h);
    if (it == held().end()) return std::nullopt;
    return it->second;
}

// A key from script code as UTF-8, without a round trip through the runtime's allocator: keys are
// short, and most fit the string's own room.
std::string keyText(MonoString* key) {
    std::string out;
    if (!key) return out;
    const mono_unichar2* c = mono_string_chars(key);
    int n = mono_string_length(key);
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::uint32_t u = c[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && c[i + 1] >= 0xDC00 && c[i + 1] <= 0xDFFF)
            u = 0x10000 + ((u - 0xD800) << 10) + (c[++i] - 0xDC00);
        else if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (u >> 18)));
            out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// A text read from a body (UTF-8, checked by the read) as a managed string, NUL characters and all.
MonoString* textOf(std::string_view s) {
    return mono_string_new_len(mono_domain_get(), s.data(), static_cast<unsigned>(s.size()));
}

// The value of `key` in the held object; nothing when the handle or the key is not there.
BodyValue memberOf(std::int64_t h, MonoString* key) {
    auto v = heldOf(h);
    if (!v) return {};
    return v->value.member(keyText(key));
}

// A script's text, read once; text that is not JSON (or nested deeper than a message may be)
// reads as holding no field.
std::int64_t Json_Parse(MonoString* json) {
    Held h;
    std::string why;
    if (JsonBody::read(scriptText(json), h.body, why)) h.value = BodyValue(h.body);
    return hold(std::move(h));
}
MonoString* Json_Text(std::int64_t h) {
    auto v = heldOf(h);
    if (!v) return nullptr;
    return v->whole ? textOf(v->body.text()) : textOf(v->value.dump());
}
void Json_Release(std::int64_t h) {
    std::optional<Held> gone;  // freed outside the lock
    std::lock_guard lock(heldLock);
    if (auto it = held().find(h); it != held().end()) {
        gone = std::move(it->second);
        held().erase(it);
    }
}
MonoString* Json_Field(std::int64_t h, MonoString* key) {
    BodyValue v = memberOf(h, key);
    if (!v.exists()) return nullptr;
    if (auto s = v.string()) return textOf(*s);
    return textOf(v.dump());
}
int Json_FieldInt(std::int64_t h, MonoString* key) {
    auto n = memberOf(h, key).integer();
    return n ? static_cast<int>(*n) : 0;
}
// A list value as texts: strings as they are, other items as JSON text; empty when the key is
// missing or holds no list.
MonoArray* Json_FieldTexts(std::int64_t h, MonoString* key) {
    std::vector<std::string> texts;
    memberOf(h, key).forEachItem([&](const BodyValue& item) {
        auto s = item.string();
        texts.push_back(s ? std::string(*s) : item.dump());
    });
    return newScriptTexts(texts);
}
std::int64_t Json_Member(std::int64_t h, MonoString* key) {
    auto v = heldOf(h);
    if (!v) return 0;
    BodyValue member = v->value.member(keyText(key));
    if (!member.isObject()) return 0;
    return hold({v->body, member, false});
}

// A script's JSON text as a value. A text nested deeper than a message may be counts as no JSON:
// writing any part of it out again recurses once per level and would overflow the stack.
nlohmann::json scriptJson(MonoString* json) {
    auto j = nlohmann::json::parse(scriptText(json), nullptr, false);
    if (!j.is_discarded() && pomelo::nestedTooDeep(j)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return j;
}
// A copy of the object with one key set, so script code never writes JSON text by hand. Text
// that is not a JSON object counts as an empty object.
nlohmann::json objectOf(MonoString* json) {
    auto j = scriptJson(json);
    return j.is_object() ? j : nlohmann::json::object();
}
MonoString* Json_WithText(MonoString* json, MonoString* key, MonoString* value) {
    auto j = objectOf(json);
    j[scriptText(key)] = scriptText(value);
    return newScriptText(j.dump());
}
MonoString* Json_WithInt(MonoString* json, MonoString* key, int value) {
    auto j = objectOf(json);
    j[scriptText(key)] = value;
    return newScriptText(j.dump());
}
MonoString* Json_WithTexts(MonoString* json, MonoString* key, MonoArray* values) {
    auto j = objectOf(json);
    j[scriptText(key)] = scriptTexts(values);
    return newScriptText(j.dump());
}

}  // namespace

MonoObject* newJsonObject(ScriptDomain& d, const JsonBody& body) {
    // Looked up once per loaded host API, not per message.
    static MonoClass* klass = nullptr;
    static MonoClassField* field = nullptr;
    MonoClass* k = d.hostClass("JsonObject");
    if (k != klass) {
        field = mono_class_get_field_from_name(k, "body");
        klass = k;
    }
    MonoObject* obj = mono_object_new(d.raw(), k);
    Held h;
    h.body = body;
    h.value = BodyValue(body);
    std::int64_t handle = hold(std::move(h));
    mono_field_set_value(obj, field, &handle);
    return obj;
}

std::size_t heldJsonObjects() {
    std::lock_guard lock(heldLock);
    return held().size();
}

void installJsonObjectBindings() {
    bind<Json_Parse>("JsonObject::Parse");
    bind<Json_Text>("JsonObject::Text");
    bindFromAnyThread<Json_Release>("JsonObject::Release");  // from the finalizer thread
    bind<Json_Field>("JsonObject::Field");
    bind<Json_FieldInt>("JsonObject::FieldInt");
    bind<Json_FieldTexts>("JsonObject::FieldTexts");
    bind<Json_Member>("JsonObject::Member");
    bind<Json_WithText>("JsonObject::WithText");
    bind<Json_WithInt>("JsonObject::WithInt");
    bind<Json_WithTexts>("JsonObject::WithTexts");
}

}  // namespace hm
