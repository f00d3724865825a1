#include "network/pomelo/json_text.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace hm::pomelo {

namespace {

using Json = nlohmann::json;

// Writes into a byte vector or a string through a pointer: the buffer grows ahead of what is
// written (into what was reserved, then by doubling) and is cut to what was written when the
// sink goes.
template <class Buffer>
class Sink {
public:
    explicit Sink(Buffer& b) : b_(b), pos_(b.size()) {}
    ~Sink() { b_.resize(pos_); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Room for at least n more bytes; advance() says how many were used.
    char* room(std::size_t n) {
        if (b_.size() - pos_ < n) [[unlikely]]
            grow(n);
        return reinterpret_cast<char*>(b_.data()) + pos_;
    }
    void advance(std::size_t n) { pos_ += n; }
    void put(char c) {
        *room(1) = c;
        ++pos_;
    }
    void put(const char* p, std::size_t n) {
        std::memcpy(room(n), p, n);
        pos_ += n;
    }
    template <std::size_t N>
    void literal(const char (&s)[N]) {
        put(s, N - 1);
    }
    std::size_t size() const { return pos_; }

private:
    [[gnu::noinline]] void grow(std::size_t n) { b_.resize(std::max({b_.size() * 2, pos_ + n + 256, b_.capacity()})); }

    Buffer& b_;
    std::size_t pos_;
};

// What a byte inside a string is written as: 0 for itself, 'u' for \u00XX, else the letter
// after the backslash. nlohmann-json escapes exactly these.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 'u';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

// Whether any of eight bytes is a control character, a quote or a backslash.
inline bool anyEscape(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zeroIn = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::uint64_t below20 = (x - ones * 0x20) & ~x & highs;
    return (below20 | zeroIn(x ^ (ones * '"')) | zeroIn(x ^ (ones * '\\'))) != 0;
}

// Whether a string is written as it is, between quotes (most are).
inline bool plain(std::string_view s) {
    const char* p = s.data();
    const char* end = p + s.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (anyEscape(x)) return false;
    }
    for (; p < end; ++p)
        if (kEscapes[static_cast<unsigned char>(*p)]) return false;
    return true;
}

template <class S>
void writeEscaped(S& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        // In pieces, so that the room for the worst case (every byte escaped) stays small.
        std::size_t piece = std::min<std::size_t>(static_cast<std::size_t>(end - p), 4096);
        const char* stop = p + piece;
        char* to = out.room(piece * 6);
        char* const from = to;
        while (p < stop) {
            unsigned char c = static_cast<unsigned char>(*p++);
            char e = kEscapes[c];
            if (!e) {
                *to++ = static_cast<char>(c);
            } else if (e == 'u') {
                to[0] = '\\', to[1] = 'u', to[2] = '0', to[3] = '0', to[4] = kHex[c >> 4], to[5] = kHex[c & 15];
                to += 6;
            } else {
                to[0] = '\\', to[1] = e;
                to += 2;
            }
        }
        out.advance(static_cast<std::size_t>(to - from));
    }
}

template <class S>
void writeString(S& out, std::string_view s) {
    if (plain(s)) {
        char* to = out.room(s.size() + 2);
        to[0] = '"';
        std::memcpy(to + 1, s.data(), s.size());
        to[s.size() + 1] = '"';
        out.advance(s.size() + 2);
        return;
    }
    out.put('"');
    writeEscaped(out, s);
    out.put('"');
}

template <class S, class Integer>
void writeInteger(S& out, Integer v) {
    char* at = out.room(24);
    out.advance(static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at));
}

template <class S>
void writeDouble(S& out, double v) {
    if (!std::isfinite(v)) return out.literal("null");
    // nlohmann-json's own shortest round-trip form ("1.0", "1e+21"), so both writers agree.
    char* at = out.room(64);
    out.advance(static_cast<std::size_t>(nlohmann::detail::to_chars(at, at + 64, v) - at));
}

std::invalid_argument tooDeep() {
    return std::invalid_argument("the value is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
}

// --- a JSON value, as dump() writes it ---

template <class S>
void writeValue(S& out, const Json& v, std::size_t depth) {
    switch (v.type()) {
        case Json::value_t::object: {
            if (depth >= kMaxJsonDepth) throw tooDeep();
            const auto& members = v.get_ref<const Json::object_t&>();
            if (members.empty()) return out.literal("{}");
            out.put('{');
            bool first = true;
            for (const auto& [key, value] : members) {
                if (!first) out.put(',');
                first = false;
                writeString(out, key);
                out.put(':');
                writeValue(out, value, depth + 1);
            }
            return out.put('}');
        }
        case Json::value_t::array: {
            if (depth >= kMaxJsonDepth) throw tooDeep();
            const auto& items = v.get_ref<const Json::array_t&>();
            if (items.empty()) return out.literal("[]");
            out.put('[');
            bool first = true;
            for (const auto& item : items) {
                if (!first) out.put(',');
                first = false;
                writeValue(out, item, depth + 1);
            }
            return out.put(']');
        }
        case Json::value_t::string: return writeString(out, v.get_ref<const std::string&>());
        case Json::value_t::boolean:
            if (v.get<bool>()) return out.literal("true");
            return out.literal("false");
        case Json::value_t::number_integer: return writeInteger(out, v.get<std::int64_t>());
        case Json::value_t::number_unsigned: return writeInteger(out, v.get<std::uint64_t>());
        case Json::value_t::number_float: return writeDouble(out, v.get<double>());
        case Json::value_t::null: return out.literal("null");
        default: {  // binary and discarded values: no message holds them; written as dump() does
            std::string text = v.dump();
            return out.put(text.data(), text.size());
        }
    }
}

template <class Buffer>
void append(const Json& value, Buffer& out) {
    std::size_t mark = out.size();
    {
        Sink<Buffer> sink(out);
        writeValue(sink, value, 0);
    }
    // Everything but the strings is ASCII, so the whole text is UTF-8 exactly when they all are.
    if (!simdjson::validate_utf8(reinterpret_cast<const char*>(out.data()) + mark, out.size() - mark)) {
        out.resize(mark);
        (void)value.dump();  // throws nlohmann-json's own error, naming the byte
        throw std::invalid_argument("the value holds a string that is not UTF-8");
    }
}

// --- a text read by simdjson, in the one form ---

struct Member {
    std::string_view key;
    simdjson::dom::element value;
};

// Byte order, as std::string orders the keys of an object. Keys mostly differ at their first
// byte, which is compared before the whole keys are.
inline bool keyLess(const Member& a, const Member& b) {
    if (!a.key.empty() && !b.key.empty() && a.key[0] != b.key[0])
        return static_cast<unsigned char>(a.key[0]) < static_cast<unsigned char>(b.key[0]);
    return a.key < b.key;
}

class DomWriter {
public:
    DomWriter(std::string& out, std::vector<Member>& members) : out_(out), members_(members) {}

    void write(simdjson::dom::element e) {
        using Type = simdjson::dom::element_type;
        switch (e.type()) {
            case Type::OBJECT: return object(e.get_object().value_unsafe());
            case Type::ARRAY: {
                simdjson::dom::array items = e.get_array().value_unsafe();  // a copy: the result is a temporary
                out_.put('[');
                bool first = true;
                for (simdjson::dom::element item : items) {
                    if (!first) out_.put(',');
                    first = false;
                    write(item);
                }
                return out_.put(']');
            }
            case Type::STRING: return writeString(out_, e.get_string().value_unsafe());
            case Type::INT64: return writeInteger(out_, e.get_int64().value_unsafe());
            case Type::UINT64: return writeInteger(out_, e.get_uint64().value_unsafe());
            case Type::DOUBLE: return writeDouble(out_, e.get_double().value_unsafe());
            case Type::BOOL:
                if (e.get_bool().value_unsafe()) return out_.literal("true");
                return out_.literal("false");
            case Type::NULL_VALUE: return out_.literal("null");
        }
    }

private:
    // Keys in byte order, as an ordered map holds them; of a repeated key the last value stays,
    // as when it is stored over the earlier ones.
    void object(simdjson::dom::object o) {
        std::size_t base = members_.size();
        for (simdjson::dom::key_value_pair field : o) members_.push_back({field.key, field.value});
        std::size_t end = members_.size();
        if (base == end) return out_.literal("{}");
        bool ordered = true;  // and so without a repeated key
        for (std::size_t i = base + 1; i < end && ordered; ++i) ordered = keyLess(members_[i - 1], members_[i]);
        if (!ordered) sortStable(base, end);
        out_.put('{');
        bool first = true;
        for (std::size_t i = base; i < end; ++i) {
            if (!ordered && i + 1 < end && members_[i].key == members_[i + 1].key) continue;
            writeKey(members_[i].key, first);
            first = false;
            simdjson::dom::element value = members_[i].value;  // the list grows below
            write(value);
        }
        members_.resize(base);
        out_.put('}');
    }

    // The separator, the key and the colon, in one step for the usual key.
    void writeKey(std::string_view key, bool first) {
        if (!plain(key)) {
            if (!first) out_.put(',');
            writeString(out_, key);
            return out_.put(':');
        }
        char* to = out_.room(key.size() + 4);
        char* const from = to;
        if (!first) *to++ = ',';
        *to++ = '"';
        std::memcpy(to, key.data(), key.size());
        to += key.size();
        *to++ = '"';
        *to++ = ':';
        out_.advance(static_cast<std::size_t>(to - from));
    }

    void sortStable(std::size_t base, std::size_t end) {
        auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
        auto last = members_.begin() + static_cast<std::ptrdiff_t>(end);
        if (end - base > 16) {
            std::stable_sort(first, last, keyLess);
            return;
        }
        for (auto i = first + 1; i < last; ++i) {  // few keys: an insertion sort, stable and without memory
            Member m = *i;
            auto j = i;
            for (; j > first && keyLess(m, *(j - 1)); --j) *j = *(j - 1);
            *j = m;
        }
    }

    Sink<std::string> out_;
    std::vector<Member>& members_;
};

// The deepest nesting of arrays and objects in a text, counting only brackets outside strings.
std::size_t nestingDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Texts up to this size are read by the thread's own parser, which keeps its buffers between
// messages; a larger one gets a parser of its own, so its buffers go with it.
constexpr std::size_t kKeptParserBytes = 1u << 20;
// Likewise the list of the keys of the objects being written.
constexpr std::size_t kKeptMembers = 1u << 14;

}  // namespace

bool normaliseJson(std::string_view text, std::string& out, Json* value, std::string& error) {
    thread_local simdjson::dom::parser kept;
    thread_local std::vector<Member> members;
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &kept;
    if (text.size() > kKeptParserBytes) parser = (own = std::make_unique<simdjson::dom::parser>()).get();
    simdjson::dom::element root;
    auto code = parser->parse(text.data(), text.size(), true).get(root);
    if (code == simdjson::SUCCESS) {
        out.reserve(out.size() + text.size() + 64);  // the one form is rarely longer
        DomWriter(out, members).write(root);
        if (members.capacity() > kKeptMembers) std::vector<Member>().swap(members);
        return true;
    }
    if (code == simdjson::DEPTH_ERROR || nestingDepth(text) > kMaxJsonDepth) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    auto j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return false;
    }
    out += j.dump();  // the text was read, so its strings are UTF-8
    if (value) *value = std::move(j);
    return true;
}

void appendJson(const Json& value, std::vector<std::uint8_t>& out) { append(value, out); }
void appendJson(const Json& value, std::string& out) { append(value, out); }

}  // namespace hm::pomelo
