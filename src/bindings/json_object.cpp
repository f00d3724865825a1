// The JSON object of managed/HostApi/JsonObject.cs for the script module: a body's one read copied
// into the runtime's heap for its managed object (network/pomelo/flat_read.h), field reads from
// that read (network/pomelo/body_value.h), and the copies with one key set. Managed strings are
// made only of what is read.
#include "bindings/json_object.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "bindings/binding_support.h"
#include "bindings/call_bindings.h"
#include "network/pomelo/body_value.h"
#include "network/pomelo/flat_read.h"
#include "network/pomelo/json_body.h"
#include "network/pomelo/json_text.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

using pomelo::BodyValue;
using pomelo::FlatRead;
using pomelo::JsonBody;

// A managed JsonObject holds its body's read (a block of words, see flat_read.h) and the place of
// the object it is in that read: the body itself, or an object inside it, which shares the body's
// read. The read is a long[] in the runtime's heap: no finalizer, no handle and no table, and the
// collector frees it with the last object that reaches it, as it frees any other (a body arrives
// with every message). A read too large for the collector's young generation would go to its
// space for large objects, whose allocation and sweeping cost more than the read itself (and a
// finalizer would carry every such object into the old generation): such a read stays in the
// host's memory, and the object holds a ticket for it, a long[] of two words (a zero, which no
// read starts with, and the read's number).
constexpr std::size_t kLargestManagedRead = 960;  // words: the array stays below 8,000 bytes

struct JsonObjectClass {
    std::uint64_t generation = 0;
    MonoVTable* object = nullptr;  // JsonObject's
    MonoVTable* words = nullptr;   // long[]'s
    std::uint32_t read = 0, at = 0;  // the fields' offsets in the object
};
// Looked up once per domain, not per message (a new array or object by class alone looks its
// class up again, under the runtime's lock).
const JsonObjectClass& jsonObjectClass(ScriptDomain& d) {
    static JsonObjectClass c;
    if (c.generation != d.generation()) {
        MonoClass* k = d.hostClass("JsonObject");
        c.object = mono_class_vtable(d.raw(), k);
        c.words = mono_class_vtable(d.raw(), mono_array_class_get(mono_get_int64_class(), 1));
        c.read = mono_field_get_offset(mono_class_get_field_from_name(k, "read"));
        c.at = mono_field_get_offset(mono_class_get_field_from_name(k, "at"));
        c.generation = d.generation();
    }
    return c;
}

// The large reads, by number: the bodies themselves, each with a weak reference to its ticket. Every JsonObject call is
// bound to the main thread (the host call's guard refuses any other), and so is this table: no
// lock is taken. The collector knows nothing of the memory behind a ticket: after this many bytes
// held since the last look, a young-generation collection finds the tickets that are gone and
// every read is looked at.
struct LargeRead {
    JsonBody body;
    std::uint32_t weak = 0;      // the weak reference to the ticket
    std::uint64_t domain = 0;    // the generation of the domain the ticket lives in
};
constexpr std::size_t kBytesPerLook = 16u << 20;
struct LargeReads {
    std::unordered_map<std::int64_t, LargeRead> reads;
    std::int64_t next = 0;
    std::size_t bytesSince = 0, bytesAllowed = kBytesPerLook, bytesHeld = 0;
};
LargeReads& largeReads() {
    static LargeReads r;
    return r;
}

void lookAtLargeReads(LargeReads& r) {
    mono_gc_collect(0);
    for (auto it = r.reads.begin(); it != r.reads.end();) {
        LargeRead& l = it->second;
        bool live = ScriptDomain::live(l.domain);
        if (live && mono_gchandle_get_target(l.weak)) {
            ++it;
            continue;
        }
        if (live) mono_gchandle_free(l.weak);  // an unloaded domain freed its own
        r.bytesHeld -= l.body.textBytes();
        it = r.reads.erase(it);
    }
    r.bytesSince = 0;
    // Reads the module keeps do not make every later one collect.
    r.bytesAllowed = std::max(kBytesPerLook, r.bytesHeld);
}

// A ticket for `body`'s read, held by the host.
MonoArray* holdLarge(ScriptDomain& d, const JsonBody& body) {
    LargeReads& r = largeReads();
    if ((r.bytesSince += body.textBytes()) >= r.bytesAllowed) lookAtLargeReads(r);
    MonoArray* ticket = mono_array_new_specific(jsonObjectClass(d).words, 2);
    std::int64_t id = ++r.next;
    mono_array_set(ticket, std::int64_t, 1, id);
    LargeRead& l = r.reads[id];
    l.body = body;
    l.weak = mono_gchandle_new_weakref(reinterpret_cast<MonoObject*>(ticket), false);
    l.domain = d.generation();
    r.bytesHeld += body.textBytes();
    return ticket;
}

// Gives `obj` the read of `body` (a body without one, made from a value, has its text read now,
// once): a long[], a ticket, or null for a body that reads as holding nothing; its place is the
// body's.
void giveRead(ScriptDomain& d, MonoObject* obj, const JsonBody& body) {
    const JsonObjectClass& c = jsonObjectClass(d);
    const JsonBody* readable = &body;
    JsonBody again;
    if (!body.kept()) {
        std::string why;
        if (!JsonBody::read(body.text(), again, why)) again = JsonBody();
        readable = &again;
    }
    std::size_t words = pomelo::flatReadWords(*readable);
    MonoArray* read = nullptr;
    if (words && words <= kLargestManagedRead) {
        read = mono_array_new_specific(c.words, words);
        pomelo::writeFlatRead(*readable, mono_array_addr(read, std::uint64_t, 0));
    } else if (words) {
        read = holdLarge(d, *readable);
    }
    // Stored in place (the runtime's setter looks the field's type up for every store).
    char* fields = reinterpret_cast<char*>(obj);
    mono_gc_wbarrier_set_field(obj, fields + c.read, reinterpret_cast<MonoObject*>(read));
    *reinterpret_cast<std::int32_t*>(fields + c.at) = static_cast<std::int32_t>(FlatRead::kRoot);
}

// The read a managed object handed over (its own, or the body its ticket names), as a view for the
// length of one call.
class ReadOf {
    struct Found {
        const std::uint64_t* block = nullptr;
        std::size_t words = 0;
        const JsonBody* body = nullptr;  // a large read's, which stays in the table during the call
    };
    static Found find(MonoArray* read) {
        if (!read) return {};
        std::size_t words = mono_array_length(read);
        const std::uint64_t* block = mono_array_addr(read, std::uint64_t, 0);
        if (words != 2 || block[0] != 0) return {block, words, nullptr};
        LargeReads& r = largeReads();
        auto it = r.reads.find(static_cast<std::int64_t>(block[1]));
        if (it == r.reads.end()) return {};
        return {nullptr, 0, &it->second.body};
    }
    explicit ReadOf(const Found& f) : view(f.body ? FlatRead(*f.body) : FlatRead(f.block, f.words)) {}

public:
    explicit ReadOf(MonoArray* read) : ReadOf(find(read)) {}
    FlatRead view;
};

// A key from script code as UTF-8, without a round trip through the runtime's allocator: keys are
// short, and most fit the string's own room.
std::string keyText(MonoString* key) {
    std::string out;
    if (!key) return out;
    const mono_unichar2* c = mono_string_chars(key);
    int n = mono_string_length(key);
    int ascii = 0;
    while (ascii < n && c[ascii] < 0x80) ++ascii;
    out.resize(static_cast<std::size_t>(ascii));
    for (int i = 0; i < ascii; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(c[i]);
    for (int i = ascii; i < n; ++i) {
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

// A text read from a body (UTF-8, checked by the read) as a managed string, NUL characters and
// all, decoded straight into the new string: the runtime's own conversion goes through a buffer
// of its own, allocated and freed for every string. A byte that starts no character in its place
// reads as U+FFFD, so a text that is not UTF-8 after all is still read within its bounds.
MonoString* textOf(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto follows = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    // The length of the character at `i` in bytes (1 for a byte that starts none).
    auto lengthAt = [&](std::size_t i) -> std::size_t {
        unsigned char b = byte(i);
        std::size_t n = b < 0x80 ? 1 : b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        for (std::size_t k = 1; k < n; ++k)
            if (!follows(i + k)) return 1;
        return n ? n : 1;
    };
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = byte(i) < 0x80 ? 1 : lengthAt(i);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    MonoString* out = mono_string_new_size(mono_domain_get(), static_cast<std::int32_t>(units));
    // The text may lie in a read in the runtime's heap, which this call's arguments keep pinned.
    mono_unichar2* to = mono_string_chars(out);
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = byte(i);
        if (b < 0x80) {
            *to++ = b;
            ++i;
            continue;
        }
        std::size_t n = lengthAt(i);
        std::uint32_t u = 0xFFFD;
        if (n == 2) u = ((b & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
        if (n == 3) u = ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
        if (n == 4) {
            u = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
            u -= 0x10000;
            *to++ = static_cast<mono_unichar2>(0xD800 + (u >> 10));
            u = 0xDC00 + (u & 0x3FF);
        }
        *to++ = static_cast<mono_unichar2>(u);
        i += n;
    }
    return out;
}

// The value of `key` in the object at `at` of the read; nothing when either is not there.
BodyValue memberOf(const ReadOf& r, int at, MonoString* key) {
    BodyValue v = r.view.at(static_cast<std::uint64_t>(at));
    if (!v.exists()) return {};
    return v.member(keyText(key));
}

// A script's text, read once, for its object; text that is not JSON (or nested deeper than a
// message may be) reads as holding no field.
void Json_Parse(MonoObject* self, MonoString* json) {
    JsonBody body;
    std::string why;
    if (!JsonBody::read(scriptText(json), body, why)) body = JsonBody();
    giveRead(dom(), self, body);
}
MonoString* Json_Text(MonoArray* read, int at) {
    ReadOf r(read);
    if (!r.view.valid()) return nullptr;
    if (at == static_cast<int>(FlatRead::kRoot)) return textOf(r.view.text());
    BodyValue v = r.view.at(static_cast<std::uint64_t>(at));
    return v.exists() ? textOf(v.dump()) : nullptr;
}
MonoString* Json_Field(MonoArray* read, int at, MonoString* key) {
    ReadOf r(read);
    BodyValue v = memberOf(r, at, key);
    if (!v.exists()) return nullptr;
    if (auto s = v.string()) return textOf(*s);
    return textOf(v.dump());
}
int Json_FieldInt(MonoArray* read, int at, MonoString* key) {
    ReadOf r(read);
    auto n = memberOf(r, at, key).integer();
    return n ? static_cast<int>(*n) : 0;
}
// A list value as texts: strings as they are, other items as JSON text; empty when the key is
// missing or holds no list.
MonoArray* Json_FieldTexts(MonoArray* read, int at, MonoString* key) {
    std::vector<std::string> texts;
    {
        ReadOf r(read);
        memberOf(r, at, key).forEachItem([&](const BodyValue& item) {
            auto s = item.string();
            texts.push_back(s ? std::string(*s) : item.dump());
        });
    }
    return newScriptTexts(texts);
}
// The place of an object field in the same read; 0 when the key is missing or holds no object.
int Json_Member(MonoArray* read, int at, MonoString* key) {
    ReadOf r(read);
    BodyValue member = memberOf(r, at, key);
    if (!member.isObject()) return 0;
    return static_cast<int>(member.place());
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

nlohmann::json scriptJson(MonoString* json) {
    auto j = nlohmann::json::parse(scriptText(json), nullptr, false);
    if (!j.is_discarded() && pomelo::nestedTooDeep(j)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return j;
}

MonoObject* newJsonObject(ScriptDomain& d, const JsonBody& body) {
    if (!onScriptMainThread()) return nullptr;
    MonoObject* obj = mono_object_new_specific(jsonObjectClass(d).object);
    giveRead(d, obj, body);
    return obj;
}

std::size_t heldLargeReads() { return onScriptMainThread() ? largeReads().reads.size() : 0; }

void installJsonObjectBindings() {
    bind<Json_Parse>("JsonObject::Parse");
    bind<Json_Text>("JsonObject::Text");
    bind<Json_Field>("JsonObject::Field");
    bind<Json_FieldInt>("JsonObject::FieldInt");
    bind<Json_FieldTexts>("JsonObject::FieldTexts");
    bind<Json_Member>("JsonObject::Member");
    bind<Json_WithText>("JsonObject::WithText");
    bind<Json_WithInt>("JsonObject::WithInt");
    bind<Json_WithTexts>("JsonObject::WithTexts");
}

}  // namespace hm
