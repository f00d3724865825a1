/*
 * Turns the schemas a server sends into lookup tables and uses them to convert JSON bodies to
 * protobuf bytes and back. ProtoSet::parse works in two passes: readMessage builds the messages,
 * then resolve points message fields at their types, which needs the maps to be filled. Encoding
 * walks the schema fields in tag order, recursing between encodeMessage and encodeValue, and
 * reports trouble by throwing through refuse. Decoding walks the bytes with a Reader, recursing
 * between decodeMessage and decodeValue, and reports trouble by returning false with the error
 * text set. A parsed set is handed out as const, so both directions leave it unchanged.
 */
#include "network/pomelo/protobuf.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace hm::pomelo {

using Json = nlohmann::json;
using Kind = ProtoField::Kind;
using Option = ProtoField::Option;

namespace {

// Deeper schemas or bodies are refused: no server can make the recursion run out of stack.
constexpr int kMaxDepth = 32;
// A field key is the tag shifted left by three with the wire type below it, so 29 bits of tag keep
// the key within 32 bits.
constexpr std::uint32_t kMaxTag = (1u << 29) - 1;

// These values are the low three bits of a key on the wire, so they cannot be renumbered. Types 3
// and 4 have no entry, and Reader::skip refuses them.
enum WireType { Varint = 0, Fixed64 = 1, Delimited = 2, Fixed32 = 5 };

// Names match by exact case, and both int32 and sInt32 are taken as zig-zag. A name outside the
// table is assumed to be a message until resolve looks for it and, failing that, marks the field
// Unknown.
Kind kindOf(const std::string& type) {
    static const std::unordered_map<std::string, Kind> kinds = {
        {"uInt32", Kind::UInt32}, {"uInt64", Kind::UInt64}, {"int32", Kind::SInt32}, {"sInt32", Kind::SInt32},
        {"sInt64", Kind::SInt64}, {"float", Kind::Float},   {"double", Kind::Double}, {"string", Kind::String},
        {"bool", Kind::Bool}};
    auto it = kinds.find(type);
    return it == kinds.end() ? Kind::Message : it->second;
}

// Encoding builds keys from this and decoding compares incoming keys with it, so both directions
// change together. Unknown counts as Delimited, which also keeps it out of the packed form.
int wireType(Kind k) {
    switch (k) {
        case Kind::Float: return Fixed32;
        case Kind::Double: return Fixed64;
        case Kind::String:
        case Kind::Message:
        case Kind::Unknown: return Delimited;
        default: return Varint;
    }
}

// Numbers and bools: a repeated field of them is packed.
bool packed(Kind k) { return wireType(k) != Delimited; }

// Fills one message from its JSON form, leaving out malformed entries instead of failing. Depth
// starts at 1 in ProtoSet::parse; nested messages below level 32 are dropped, so a field naming
// one resolves to a shared message of that name or to Unknown.
void readMessage(const Json& j, ProtoMessage& m, int depth) {
    if (!j.is_object()) return;
    for (auto& [key, v] : j.items()) {
        if (key == "__messages") {
            if (v.is_object() && depth < kMaxDepth)
                for (auto& [name, sub] : v.items()) readMessage(sub, m.nested[name], depth + 1);
            continue;
        }
        if (key.rfind("__", 0) == 0 || !v.is_object()) continue;
        auto option = v.find("option"), type = v.find("type"), tag = v.find("tag");
        if (option == v.end() || type == v.end() || tag == v.end() || !option->is_string() || !type->is_string() ||
            !tag->is_number_integer())
            continue;
        // The two branches compare in the number's own signedness: a huge unsigned value read as
        // int64 could turn negative. An unsigned 0 passes here and is stopped by the check for tag
        // 0 below.
        if (tag->is_number_unsigned() ? tag->get<std::uint64_t>() > kMaxTag
                                      : (tag->get<std::int64_t>() < 1 || tag->get<std::int64_t>() > kMaxTag))
            continue;
        ProtoField f;
        f.name = key;
        f.tag = static_cast<std::uint32_t>(tag->get<std::int64_t>());
        // Of two fields with one tag, the first in the JSON object's iteration order stays. Until
        // the sort below, byTag serves to spot such duplicates.
        if (f.tag == 0 || m.byTag.count(f.tag)) continue;  // a tag names one field
        const std::string& o = option->get_ref<const std::string&>();
        // The kinds map and obj are kept as Unsupported so that using such a field gives an error
        // with its name. An option word not listed here drops the field, which then counts as not
        // in the proto.
        if (o == "required") f.option = Option::Required;
        else if (o == "optional") f.option = Option::Optional;
        else if (o == "repeated") f.option = Option::Repeated;
        else if (o == "map" || o == "obj") f.option = Option::Unsupported;
        else continue;
        f.typeName = type->get<std::string>();
        f.kind = kindOf(f.typeName);
        m.byTag[f.tag] = m.fields.size();
        m.fields.push_back(std::move(f));
    }
    // Sent in the order of their tags, as a server written in tag order sends them.
    std::sort(m.fields.begin(), m.fields.end(), [](const ProtoField& a, const ProtoField& b) { return a.tag < b.tag; });
    // Sorting moved the fields, so the positions noted while reading no longer hold and both
    // indexes are built from the final order. Anything that reorders or removes fields later must
    // rebuild them too.
    m.byTag.clear();
    for (std::size_t i = 0; i < m.fields.size(); ++i) {
        m.byTag[m.fields[i].tag] = i;
        m.byName[m.fields[i].name] = i;
    }
}

// A message type is looked up among the messages nested in the field's own message, then among
// the shared ones.
void resolve(ProtoMessage& m, const std::map<std::string, ProtoMessage>& shared) {
    // The pointers set here aim at map nodes, which stay in place while the set lives. Messages
    // may refer to themselves or to one another, so the type graph can have cycles; the depth
    // limits in encoding and decoding are what end the recursion on a body.
    for (auto& f : m.fields) {
        if (f.kind != Kind::Message) continue;
        if (auto it = m.nested.find(f.typeName); it != m.nested.end())
            f.message = &it->second;
        else if (auto s = shared.find(f.typeName); s != shared.end())
            f.message = &s->second;
        else
            f.kind = Kind::Unknown;
    }
    for (auto& [name, sub] : m.nested) resolve(sub, shared);
}

// --- encoding ---

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw std::invalid_argument("the field \"" + path + "\" " + why);
}

// Writes seven bits a byte, lowest first, with the high bit set on every byte but the last. For
// example, 300 gives AC 02: its low seven bits are 2C, plus 80, and 300 >> 7 is 2. Zero still
// takes one byte.
void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// T must be four or eight bytes wide. The bits are copied out and shifted, not written from
// memory, so the order is little-endian on any host: 1.0f gives 00 00 80 3F.
template <class T>
void putFixed(std::string& out, T value) {
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    U bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (std::size_t i = 0; i < sizeof bits; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// Accepts a JSON number of any storage as long as its value is whole and within 0 to max, so 5 and
// 5.0 both encode as 5, while -1 and 2.5 are refused. The unsigned test comes first because
// is_number_integer is true for unsigned numbers as well.
std::uint64_t unsignedOf(const Json& v, std::uint64_t max, const std::string& path) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n <= max) return n;
    } else if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // The largest uint64 rounds up to 2^64 as a double, so comparing with max alone would let
        // 2^64 through, and casting that is undefined. The last comparison closes the gap.
        if (d >= 0 && d == std::floor(d) && d <= static_cast<double>(max) && d < 18446744073709551616.0)
            return static_cast<std::uint64_t>(d);
    } else {
        refuse(path, "needs a number, not " + std::string(v.type_name()));
    }
    refuse(path, "holds " + v.dump() + ", out of range");
}

// The signed counterpart of unsignedOf, with the same rule that a float must hold a whole number.
std::int64_t signedOf(const Json& v, std::int64_t min, std::int64_t max, const std::string& path) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(n);
    } else if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n >= min && n <= max) return n;
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // The upper bound is written as -min because it is an exact power of two, while the
        // largest int64 would round up to 2^63 as a double. For int64 this admits d below 2^63, so
        // the cast on the next line is defined.
        if (d == std::floor(d) && d >= static_cast<double>(min) && d < -static_cast<double>(min)) {
            auto n = static_cast<std::int64_t>(d);
            if (n >= min && n <= max) return n;
        }
    } else {
        refuse(path, "needs a number, not " + std::string(v.type_name()));
    }
    refuse(path, "holds " + v.dump() + ", out of range");
}

// Moves the sign to the lowest bit so that small negative numbers stay short: 0, -1, 1, -2 become
// 0, 1, 2, 3. n >> 63 is all ones for a negative n and flips the shifted bits.
std::uint64_t zigzag(std::int64_t n) { return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63); }

void encodeMessage(const ProtoMessage& m, const Json& body, std::string& out, int depth, const std::string& path);

// Appends the value without its key, which encodeMessage has written or, in a packed list, shares
// among the elements. A null inside an array reaches this point and is refused by the type checks,
// unlike a null field, which counts as absent.
void encodeValue(const ProtoField& f, const Json& v, std::string& out, int depth, const std::string& path) {
    switch (f.kind) {
        case Kind::UInt32: putVarint(out, unsignedOf(v, std::numeric_limits<std::uint32_t>::max(), path)); break;
        case Kind::UInt64: putVarint(out, unsignedOf(v, std::numeric_limits<std::uint64_t>::max(), path)); break;
        case Kind::SInt32:
            putVarint(out, zigzag(signedOf(v, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), path)));
            break;
        case Kind::SInt64:
            putVarint(out, zigzag(signedOf(v, std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max(), path)));
            break;
        case Kind::Float: {
            if (!v.is_number()) refuse(path, "needs a number, not " + std::string(v.type_name()));
            double d = v.get<double>();
            // Checked before the cast, because converting a double beyond the float range is
            // undefined. Infinity is refused here as well.
            if (std::fabs(d) > FLT_MAX) refuse(path, "holds " + v.dump() + ", out of range for a float");
            putFixed(out, static_cast<float>(d));
            break;
        }
        case Kind::Double:
            if (!v.is_number()) refuse(path, "needs a number, not " + std::string(v.type_name()));
            putFixed(out, v.get<double>());
            break;
        case Kind::Bool:
            if (!v.is_boolean()) refuse(path, "needs true or false, not " + std::string(v.type_name()));
            out.push_back(v.get<bool>() ? 1 : 0);
            break;
        case Kind::String: {
            if (!v.is_string()) refuse(path, "needs a text, not " + std::string(v.type_name()));
            const auto& s = v.get_ref<const std::string&>();
            putVarint(out, s.size());
            out += s;
            break;
        }
        case Kind::Message: {
            if (depth >= kMaxDepth) refuse(path, "is nested too deeply");
            // One byte is kept for the length, which is mostly enough; a longer length moves the
            // message up.
            std::size_t at = out.size();
            // The place is remembered as an index, not a pointer, since appending the message may
            // reallocate the string.
            out.push_back(0);
            encodeMessage(*f.message, v, out, depth + 1, path);
            std::size_t length = out.size() - at - 1;
            if (length < 0x80) {
                out[at] = static_cast<char>(length);
            } else {
                // A message of 200 bytes needs the length C8 01, so the reserved byte is replaced
                // by two and the message shifts up by one. Enclosing messages measure their length
                // after this, so the shift is counted.
                std::string prefix;
                putVarint(prefix, length);
                out.replace(at, 1, prefix);
            }
            break;
        }
        case Kind::Unknown: refuse(path, "has the type \"" + f.typeName + "\", which the protos do not define");
    }
}

// Path is the dotted name of the message, empty at the top, and is used in error texts such as
// "hero.level". A throw can leave out partly written; ProtoSet::encode builds into a local string,
// so its caller never sees that.
void encodeMessage(const ProtoMessage& m, const Json& body, std::string& out, int depth, const std::string& path) {
    if (!body.is_object()) refuse(path, "needs an object, not " + std::string(body.type_name()));
    auto at = [&](const std::string& name) { return path.empty() ? name : path + "." + name; };
    // What the proto cannot carry would be lost on the way: refused instead.
    for (auto& [key, value] : body.items())
        if (!m.byName.count(key) && !value.is_null()) refuse(at(key), "is not in the proto");
    for (const ProtoField& f : m.fields) {
        auto it = body.find(f.name);
        // A null counts as a missing field: it is skipped when optional or repeated and refused
        // when required.
        bool absent = it == body.end() || it->is_null();
        switch (f.option) {
            case Option::Unsupported:
                if (!absent) refuse(at(f.name), "uses a kind of field this client cannot send");
                break;
            case Option::Required:
                if (absent) refuse(at(f.name), "is required");
                [[fallthrough]];
            case Option::Optional:
                if (absent) break;
                // Tag 1 with a string gives (1 << 3) | 2, the single byte 0A.
                putVarint(out, (std::uint64_t(f.tag) << 3) | wireType(f.kind));
                encodeValue(f, *it, out, depth, at(f.name));
                break;
            case Option::Repeated:
                if (absent) break;
                if (!it->is_array()) refuse(at(f.name), "needs an array, not " + std::string(it->type_name()));
                // An empty array is written as nothing at all, so the other end finds no key for
                // it and not an empty list.
                if (it->empty()) break;
                if (packed(f.kind)) {
                    putVarint(out, (std::uint64_t(f.tag) << 3) | wireType(f.kind));
                    // This is the number of elements, not their length in bytes, and the key
                    // carries the element's own wire type. [1, 2] in a uInt32 field with tag 3
                    // becomes 18 02 01 02; decodeMessage relies on the same layout.
                    putVarint(out, it->size());
                    for (auto& e : *it) encodeValue(f, e, out, depth, at(f.name));
                } else {
                    for (auto& e : *it) {
                        putVarint(out, (std::uint64_t(f.tag) << 3) | wireType(f.kind));
                        encodeValue(f, e, out, depth, at(f.name));
                    }
                }
                break;
        }
    }
}

// --- decoding ---

bool validUtf8(std::string_view s) {
    // Text is checked before it enters the JSON value because nlohmann's dump throws on strings
    // that are not UTF-8.
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
        else return false;
        // The last continuation byte sits at i + extra, so it must lie before n; this keeps the
        // loop below from reading past the end.
        if (i + extra >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs each count of extra bytes. C0 80 decodes to 0, which
        // is below 80, so this overlong form is refused, as are surrogates and values above
        // 10FFFF.
        static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// A cursor over the bytes, shared by the whole recursion. The end is passed to each call and not
// stored, because a nested message has a nearer end than its parent. The methods need p at or
// before that end and keep it so; after a false the position means nothing and decoding must stop.
struct Reader {
    const std::uint8_t* p;
    std::string& error;

    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }
    bool varint(const std::uint8_t* end, std::uint64_t& v) {
        v = 0;
        // The shifts run 0, 7, ... 63, which makes ten bytes, enough for 64 bits. Of the tenth
        // byte just the lowest bit fits and the rest are shifted out.
        for (int shift = 0; shift < 70; shift += 7) {
            if (p >= end) return fail("the bytes end inside a number");
            std::uint8_t b = *p++;
            if (shift < 64) v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return fail("a number longer than ten bytes");
    }
    bool length(const std::uint8_t* end, std::size_t& n) {
        std::uint64_t v;
        if (!varint(end, v)) return false;
        // Compared as 64-bit numbers before anything is added to p, so a huge length can neither
        // wrap the pointer nor be cut short by the conversion to size_t.
        if (v > static_cast<std::uint64_t>(end - p)) return fail("a length of " + std::to_string(v) + " past the end");
        n = static_cast<std::size_t>(v);
        return true;
    }
    bool skip(const std::uint8_t* end, int wt) {
        std::uint64_t v;
        std::size_t n;
        switch (wt) {
            case Varint: return varint(end, v);
            case Fixed64: n = 8; break;
            case Fixed32: n = 4; break;
            case Delimited:
                if (!length(end, n)) return false;
                break;
            default: return fail("an unknown wire type " + std::to_string(wt));
        }
        if (static_cast<std::size_t>(end - p) < n) return fail("the bytes end inside a field");
        p += n;
        return true;
    }
};

// Reads sizeof(T) bytes without checking the end, so the caller must make sure they are there, as
// decodeValue does. It is the inverse of putFixed.
template <class T>
T fixed(const std::uint8_t* p) {
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof bits; ++i) bits |= U(p[i]) << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool decodeMessage(const ProtoMessage& m, Reader& r, const std::uint8_t* end, Json& out, int depth);

// Reads one value behind its key, or one packed element, into v. Lengths and sizes are checked
// against end before p moves.
bool decodeValue(const ProtoField& f, Reader& r, const std::uint8_t* end, Json& v, int depth) {
    std::uint64_t n;
    switch (f.kind) {
        case Kind::UInt32:
        case Kind::UInt64:
            if (!r.varint(end, n)) return false;
            v = n;
            return true;
        case Kind::SInt32:
        case Kind::SInt64:
            if (!r.varint(end, n)) return false;
            // Undoes zigzag: ~(n & 1) + 1 is zero for an even n and all ones for an odd one. For n
            // = 3 that is 1 ^ all ones, which is -2.
            v = static_cast<std::int64_t>((n >> 1) ^ (~(n & 1) + 1));
            return true;
        case Kind::Bool:
            if (!r.varint(end, n)) return false;
            v = n != 0;
            return true;
        case Kind::Float:
            if (end - r.p < 4) return r.fail("the bytes end inside the float \"" + f.name + "\"");
            v = static_cast<double>(fixed<float>(r.p));
            r.p += 4;
            return true;
        case Kind::Double:
            if (end - r.p < 8) return r.fail("the bytes end inside the double \"" + f.name + "\"");
            v = fixed<double>(r.p);
            r.p += 8;
            return true;
        case Kind::String: {
            std::size_t len;
            if (!r.length(end, len)) return false;
            std::string_view s(reinterpret_cast<const char*>(r.p), len);
            if (!validUtf8(s)) return r.fail("the text \"" + f.name + "\" is not UTF-8");
            v = std::string(s);
            r.p += len;
            return true;
        }
        case Kind::Message: {
            std::size_t len;
            if (!r.length(end, len)) return false;
            if (depth >= kMaxDepth) return r.fail("messages nested more than " + std::to_string(kMaxDepth) + " deep");
            // The nested message gets its own end, so its fields cannot read into the parent's. On
            // success p stands exactly at that end and the parent carries on from there.
            return decodeMessage(*f.message, r, r.p + len, v, depth + 1);
        }
        case Kind::Unknown: break;
    }
    return r.fail("the field \"" + f.name + "\" has the type \"" + f.typeName + "\", which the protos do not define");
}

// Starts from an empty object, so no bytes at all give {} and absent fields have no key in the
// result. When it returns false, out may hold the fields read so far.
bool decodeMessage(const ProtoMessage& m, Reader& r, const std::uint8_t* end, Json& out, int depth) {
    out = Json::object();
    while (r.p < end) {
        std::uint64_t key;
        if (!r.varint(end, key)) return false;
        int wt = static_cast<int>(key & 7);
        // The range is tested before the cast, since a key can carry up to 61 bits of tag and
        // cutting it to 32 could hit a known field by accident.
        auto it = (key >> 3) <= kMaxTag ? m.byTag.find(static_cast<std::uint32_t>(key >> 3)) : m.byTag.end();
        if (it == m.byTag.end()) {  // a field this proto does not know: skipped
            if (!r.skip(end, wt)) return false;
            continue;
        }
        const ProtoField& f = m.fields[it->second];
        if (f.option == Option::Unsupported)
            return r.fail("the field \"" + f.name + "\" is of a kind this client cannot read");
        // The value is read by the proto's kind, so a differing wire type would misread the bytes
        // and everything behind them.
        if (wt != wireType(f.kind))
            return r.fail("the field \"" + f.name + "\" came with wire type " + std::to_string(wt) + ", not " +
                          std::to_string(wireType(f.kind)));
        if (f.option != Option::Repeated) {
            // A field that comes twice keeps its last value; a nested message is replaced too, not
            // merged, because decodeMessage starts it afresh.
            if (!decodeValue(f, r, end, out[f.name], depth)) return false;
            continue;
        }
        // The first occurrence creates a null that becomes an array, and later ones append to it.
        // Strings and messages come one per key and so pass here once for each element.
        Json& list = out[f.name];
        if (!list.is_array()) list = Json::array();
        if (packed(f.kind)) {
            std::uint64_t count;
            if (!r.varint(end, count)) return false;
            // Without this bound a few bytes could claim billions of elements. A count of 5 with 3
            // bytes left fails at once.
            if (count > static_cast<std::uint64_t>(end - r.p))  // every element takes a byte at least
                return r.fail("a count of " + std::to_string(count) + " past the end of \"" + f.name + "\"");
            for (std::uint64_t i = 0; i < count; ++i) {
                Json e;
                if (!decodeValue(f, r, end, e, depth)) return false;
                list.push_back(std::move(e));
            }
        } else {
            Json e;
            if (!decodeValue(f, r, end, e, depth)) return false;
            list.push_back(std::move(e));
        }
    }
    return true;
}

}  // namespace

// Anything but an object gives an empty set, so find returns null for every route and bodies stay
// JSON.
std::shared_ptr<const ProtoSet> ProtoSet::parse(const Json& protos) {
    auto set = std::make_shared<ProtoSet>();
    if (!protos.is_object()) return set;
    for (auto& [key, value] : protos.items()) {
        if (key.rfind("message ", 0) == 0)
            readMessage(value, set->shared_[key.substr(8)], 1);
        else if (value.is_object())
            readMessage(value, set->routes_[key], 1);
    }
    // Runs after the loop because a message may name a shared one that comes later in the object;
    // resolving while reading would mark such a field Unknown.
    for (auto& [name, m] : set->shared_) resolve(m, set->shared_);
    for (auto& [route, m] : set->routes_) resolve(m, set->shared_);
    return set;
}

// The pointer belongs to the set, so the caller must keep the set alive while using it.
const ProtoMessage* ProtoSet::find(const std::string& route) const {
    auto it = routes_.find(route);
    return it == routes_.end() ? nullptr : &it->second;
}

// The message should come from this set's find. The depth starts at 1, as in decode, so both
// directions allow the same nesting.
std::string ProtoSet::encode(const ProtoMessage& message, const Json& body) const {
    std::string out;
    encodeMessage(message, body, out, 1, "");
    return out;
}

bool ProtoSet::decode(const ProtoMessage& message, std::string_view bytes, Json& out, std::string& error) const {
    Reader r{reinterpret_cast<const std::uint8_t*>(bytes.data()), error};
    return decodeMessage(message, r, r.p + bytes.size(), out, 1);
}

}  // namespace hm::pomelo
