#include "network/pomelo/json_text.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hm::pomelo {

namespace {

using Json = nlohmann::json;

// nlohmann-json's own writer, writing straight into the buffer being built.
template <class Buffer>
class BufferOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit BufferOutput(Buffer& b) : b_(b) {}
    void write_character(char c) override { b_.push_back(static_cast<typename Buffer::value_type>(c)); }
    void write_characters(const char* s, std::size_t n) override {
        const auto* p = reinterpret_cast<const typename Buffer::value_type*>(s);
        b_.insert(b_.end(), p, p + n);
    }

private:
    Buffer& b_;
};

}  // namespace

// Walked with a list of its own, not by recursion, since the values checked here are the ones
// too deep to recurse through.
bool nestedTooDeep(const Json& value) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        if (depth >= kMaxJsonDepth) return true;
        for (const auto& item : *v) pending.push_back({&item, depth + 1});
    }
    return false;
}

namespace {

template <class Buffer>
void append(const Json& value, Buffer& out) {
    if (nestedTooDeep(value))
        throw std::invalid_argument("the value is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    const std::size_t mark = out.size();
    try {
        nlohmann::detail::serializer<Json> writer(std::make_shared<BufferOutput<Buffer>>(out), ' ');
        writer.dump(value, false, false, 0);
    } catch (...) {
        out.resize(mark);  // a string that is not UTF-8: what dump() throws, and nothing written
        throw;
    }
}

// Texts up to this size are read by the thread's own parser, which keeps its buffers between
// messages; a larger one gets a parser of its own, so its buffers go with it.
constexpr std::size_t kKeptParserBytes = 1u << 20;

}  // namespace

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the escape "\uXXXX" at `at` (which points at the backslash), or -1.
int escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        int d = hexDigit(text[i]);
        if (d < 0) return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

bool highSurrogate(int u) { return u >= 0xD800 && u <= 0xDBFF; }
bool lowSurrogate(int u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// Walks the strings of the text (escapes taken whole, so "\\u" is no escape) and writes "\ufffd"
// over each escape of a surrogate that is not one half of a pair: a string that a server cut
// inside a character (JSON.stringify writes its lone half as such an escape). Same length, so
// nothing else moves.
bool replaceLoneSurrogates(std::string_view text, std::string& out) {
    bool changed = false;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\') continue;
        int unit = escapedUnit(text, i);
        if (unit < 0) {
            ++i;  // a one-character escape (or a broken one, which the reader refuses)
            continue;
        }
        if (highSurrogate(unit) && lowSurrogate(escapedUnit(text, i + 6))) {
            i += 11;  // a pair
            continue;
        }
        if (highSurrogate(unit) || lowSurrogate(unit)) {
            if (!changed) out.assign(text);
            out.replace(i, 6, "\\ufffd");
            changed = true;
        }
        i += 5;
    }
    return changed;
}

namespace {

std::atomic<std::uint64_t> textsRead{0};

}  // namespace

// A copy of the reader's document that holds no more than the text needs: the reader sizes its
// buffers for the longest text it may be given (eight bytes of tape for every byte of text), a
// body kept with its message needs only its own tokens and strings.
void KeptDocument::keep(const simdjson::dom::document& read) {
    using simdjson::internal::JSON_VALUE_MASK;
    release();
    const std::uint64_t* tape = read.tape.get();
    std::size_t tapeSize = static_cast<std::size_t>(tape[0] & JSON_VALUE_MASK);  // the root holds its end
    std::size_t stringsSize = 0;
    for (std::size_t i = 0; i < tapeSize; ++i) {
        char type = static_cast<char>(tape[i] >> 56);
        if (type == '"') {
            std::size_t at = static_cast<std::size_t>(tape[i] & JSON_VALUE_MASK);
            std::uint32_t length;
            std::memcpy(&length, read.string_buf.get() + at, sizeof length);
            stringsSize = std::max(stringsSize, at + sizeof length + length + 1);  // with its NUL
        } else if (type == 'l' || type == 'u' || type == 'd') {
            ++i;  // the number's word
        }
    }
    // The strings behind the tape, in whole words.
    words_ = tapeSize + (stringsSize + 7) / 8 + 1;
    tapeWords_ = tapeSize;
    block_.reset(new std::uint64_t[words_]);
    std::uint64_t* strings = block_.get() + tapeSize;
    std::memcpy(block_.get(), tape, tapeSize * sizeof *tape);
    std::memcpy(strings, read.string_buf.get(), stringsSize);
    document_.tape.reset(block_.get());
    document_.string_buf.reset(reinterpret_cast<std::uint8_t*>(strings));
}

// The document's buffers are parts of the block, which frees them as one.
void KeptDocument::release() {
    (void)document_.tape.release();
    (void)document_.string_buf.release();
    block_.reset();
    words_ = tapeWords_ = 0;
}

std::uint64_t jsonTextsRead() { return textsRead.load(); }

bool readJson(std::string_view text, std::string& out, KeptDocument* document, Json* value, std::string& error) {
    static_assert(kMaxJsonDepth == simdjson::DEFAULT_MAX_DEPTH, "the reader's depth limit is ours");
    textsRead.fetch_add(1, std::memory_order_relaxed);
    thread_local simdjson::dom::parser kept;
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &kept;
    if (text.size() > kKeptParserBytes) parser = (own = std::make_unique<simdjson::dom::parser>()).get();
    std::string repaired;
    // The reader reads past the end of its text: the text is copied behind room for that into a
    // buffer the thread keeps (a larger text gets its own), not into a new one each time.
    thread_local std::string keptPadded;
    std::string ownPadded;
    std::string& padded = text.size() > kKeptParserBytes ? ownPadded : keptPadded;
    for (bool again = true;; again = false) {
        padded.assign(text);
        padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
        simdjson::dom::element root;
        auto code = parser->parse(padded.data(), text.size(), false).get(root);
        if (code == simdjson::SUCCESS) {
            // A valid text goes on as it came, without the whitespace between its tokens.
            const std::size_t mark = out.size();
            out.resize(mark + text.size());
            std::size_t written = 0;
            if (simdjson::minify(text.data(), text.size(), out.data() + mark, written) != simdjson::SUCCESS) {
                out.resize(mark);
                error = "not JSON";
                return false;
            }
            out.resize(mark + written);
            if (document) document->keep(parser->doc);
            return true;
        }
        if (code == simdjson::DEPTH_ERROR) {
            error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        // A string a server cut inside a character: read with U+FFFD for the half it kept.
        if (!again || !replaceLoneSurrogates(text, repaired)) break;
        text = repaired;
    }
    // The rare valid text the fast reader does not take (an integer beyond 64 bits).
    auto j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return false;
    }
    if (nestedTooDeep(j)) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    out += j.dump();  // the text was read, so its strings are UTF-8
    if (value) *value = std::move(j);
    return true;
}

bool normaliseJson(std::string_view text, std::string& out, Json* value, std::string& error) {
    return readJson(text, out, nullptr, value, error);
}

void appendJson(const Json& value, std::vector<std::uint8_t>& out) { append(value, out); }
void appendJson(const Json& value, std::string& out) { append(value, out); }

}  // namespace hm::pomelo
