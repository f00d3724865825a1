// The JSON object of managed/HostApi/JsonObject.cs for the script module: bodies held for their
// managed objects by handle, field reads from the body's one read (network/pomelo/body_value.h),
// and the copies with one key set. Managed strings are made only of what is read.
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
#include "network/pomelo/json_body.h"
#include "network/pomelo/json_text.h"

namespace hm {

using bindings::bind;
using bindings::dom;

namespace {

using pomelo::BodyValue;
using pomelo::JsonBody;

// What a managed JsonObject reads from: a body (whose text it shows) or an object inside one.
struct Held {
    JsonBody body;
    BodyValue value;
};

// The bodies held for managed objects, by slot. A managed JsonObject carries no finalizer (objects
// with one cost a young-generation collector dearly, and a body arrives with every message):
// each slot holds a weak reference to its object instead, and every new hold looks at two slots
// in turn and frees those whose object is gone, so that the slots in use stay within a small
// multiple of the objects alive. The objects inside a body that script code reaches share the
// body's slot (each keeps the body's own object alive), so that a read with GetObject costs no
// hold of its own. A handle is the slot, the object inside the body (0: the body itself) and the
// slot's use count, so a stale one finds nothing. Every JsonObject call is bound to the main
// thread (the host call's guard refuses any other), and so is the table: no lock is taken.
struct Slot {
    Held held;
    std::vector<BodyValue> inner;  // the objects inside the body reached so far, by number - 1
    std::uint32_t weak = 0;        // the weak reference to the managed object
    std::uint64_t domain = 0;      // the generation of the domain the object lives in
    std::uint32_t uses = 0;        // how often the slot has been taken
    bool taken = false;
};
// A handle's parts: the slot in its low bits, then the object inside the body, then the use count
// (the sign bit stays clear, so that a handle is never below 1).
constexpr int kSlotBits = 24, kInnerBits = 24, kUseBits = 15;
constexpr std::uint64_t kSlotMask = (1ull << kSlotBits) - 1, kInnerMask = (1ull << kInnerBits) - 1,
                        kUseMask = (1ull << kUseBits) - 1;
std::int64_t handleOf(std::size_t slot, std::size_t inner, std::uint32_t uses) {
    return static_cast<std::int64_t>(((uses & kUseMask) << (kSlotBits + kInnerBits)) | (inner << kSlotBits) | slot);
}
std::vector<Slot> slots;
std::vector<std::uint32_t> freeSlots;
std::size_t cursor = 0;
// The collector knows nothing of the bodies behind its small objects: after this many holds, or
// this many bytes held (a body's text and what its read kept), since the last look at every
// slot, a young-generation collection finds the objects that are gone and every slot is looked
// at. The bytes keep what large bodies hold between two looks within the caches' reach.
constexpr std::size_t kHoldsPerCollection = 4096;
constexpr std::size_t kBytesPerCollection = 16u << 20;
std::size_t holdsSince = 0, bytesSince = 0, holdsAllowed = kHoldsPerCollection;

void let(Slot& s) {
    if (ScriptDomain::live(s.domain)) mono_gchandle_free(s.weak);  // an unloaded domain freed its own
    s.held = Held();
    s.inner.clear();
    s.taken = false;
    freeSlots.push_back(static_cast<std::uint32_t>(&s - slots.data()));
}

// Frees the slots, among the next `n`, whose object is gone.
void look(std::size_t n) {
    for (std::size_t i = 0; i < n && !slots.empty(); ++i) {
        cursor = (cursor + 1) % slots.size();
        Slot& s = slots[cursor];
        if (s.taken && (!ScriptDomain::live(s.domain) || !mono_gchandle_get_target(s.weak))) let(s);
    }
}

// Holds `h` for the managed object `owner` (of the domain of that generation); returns the handle,
// or 0 (which reads as holding no field) in the unlikely case that every slot a handle can name
// is taken.
std::int64_t holdFor(MonoObject* owner, std::uint64_t domain, Held h) {
    look(2);
    bytesSince += h.body.textBytes();
    if (++holdsSince >= holdsAllowed || bytesSince >= kBytesPerCollection) {
        mono_gc_collect(0);
        look(slots.size());
        holdsSince = bytesSince = 0;
        // Objects the module keeps do not make every later hold collect.
        holdsAllowed = std::max(kHoldsPerCollection, slots.size() - freeSlots.size());
    }
    if (freeSlots.empty()) {
        if (slots.size() > kSlotMask) return 0;
        freeSlots.push_back(static_cast<std::uint32_t>(slots.size()));
        slots.emplace_back();
    }
    std::uint32_t at = freeSlots.back();
    freeSlots.pop_back();
    Slot& s = slots[at];
    s.held = std::move(h);
    s.weak = mono_gchandle_new_weakref(owner, false);
    s.domain = domain;
    s.taken = true;
    return handleOf(at, 0, ++s.uses);
}

// A new managed JsonObject reading from `h`.
MonoObject* wrap(ScriptDomain& d, Held h) {
    // Looked up once per domain, not per message.
    static std::uint64_t generation = 0;
    static MonoClass* klass = nullptr;
    static MonoClassField* field = nullptr;
    if (d.generation() != generation) {
        klass = d.hostClass("JsonObject");
        field = mono_class_get_field_from_name(klass, "body");
        generation = d.generation();
    }
    MonoObject* obj = mono_object_new(d.raw(), klass);
    std::int64_t handle = holdFor(obj, d.generation(), std::move(h));
    mono_field_set_value(obj, field, &handle);
    return obj;
}

// The slot of a handle that is in use, or null.
Slot* slotOf(std::int64_t h) {
    auto at = static_cast<std::size_t>(static_cast<std::uint64_t>(h) & kSlotMask);
    if (h <= 0 || at >= slots.size()) return nullptr;
    Slot& s = slots[at];
    return s.taken && (s.uses & kUseMask) == (static_cast<std::uint64_t>(h) >> (kSlotBits + kInnerBits))
               ? &s
               : nullptr;
}
std::size_t innerOf(std::int64_t h) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(h) >> kSlotBits) & kInnerMask);
}

// What a handle reads from (valid until the next hold), and whether that is the body itself.
const BodyValue* heldOf(std::int64_t h, bool* whole = nullptr) {
    Slot* s = slotOf(h);
    if (!s) return nullptr;
    std::size_t inner = innerOf(h);
    if (whole) *whole = inner == 0;
    if (inner == 0) return &s->held.value;
    return inner <= s->inner.size() ? &s->inner[inner - 1] : nullptr;
}

// The handle of an object inside the body of `h` (the slot's, by its number there): the same
// object reached again has the same number. 0 when the slot can number no more.
std::int64_t innerHandle(std::int64_t h, BodyValue member) {
    Slot* s = slotOf(h);
    if (!s) return 0;
    std::uint64_t place = member.place();
    std::size_t n = 0;
    while (n < s->inner.size() && s->inner[n].place() != place) ++n;
    if (n == s->inner.size()) {
        if (n >= kInnerMask) return 0;
        s->inner.push_back(std::move(member));
    }
    return handleOf(static_cast<std::uint64_t>(h) & kSlotMask, n + 1, s->uses);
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
    const BodyValue* v = heldOf(h);
    if (!v) return {};
    return v->member(keyText(key));
}

// A script's text, read once, for its object; text that is not JSON (or nested deeper than a
// message may be) reads as holding no field.
std::int64_t Json_Parse(MonoObject* self, MonoString* json) {
    Held h;
    std::string why;
    if (JsonBody::read(scriptText(json), h.body, why)) h.value = BodyValue(h.body);
    return holdFor(self, dom().generation(), std::move(h));
}
MonoString* Json_Text(std::int64_t h) {
    bool whole = false;
    const BodyValue* v = heldOf(h, &whole);
    if (!v) return nullptr;
    if (!whole) return textOf(v->dump());
    return textOf(slotOf(h)->held.body.text());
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
// The handle of an object field, read from the same body's slot; 0 when the key is missing or
// holds no object.
std::int64_t Json_Member(std::int64_t h, MonoString* key) {
    BodyValue member = memberOf(h, key);
    if (!member.isObject()) return 0;
    return innerHandle(h, std::move(member));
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
    return wrap(d, {body, BodyValue(body)});
}

std::size_t heldJsonObjects() {
    if (!onScriptMainThread()) return 0;
    look(slots.size());
    return slots.size() - freeSlots.size();
}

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
