// Message bodies as JSON text: a text from the server (or the module) is read with simdjson, once,
// and goes on as it came, without the whitespace between its tokens; a JSON value is written by
// nlohmann-json's own writer straight into the package being built.
#pragma once

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hm::pomelo {

// Deeper bodies are refused both ways: copying or writing such a value recurses once per level,
// and a server's (or a script's) few hundred kilobytes of brackets would overflow the stack.
constexpr std::size_t kMaxJsonDepth = 1024;

// Whether a value is nested deeper than kMaxJsonDepth (walked without recursion).
bool nestedTooDeep(const nlohmann::json& value);

// Writes "\ufffd" over each escape of a lone surrogate in the strings of `text` (a string cut
// inside a character, as JSON.stringify writes it), into `out`; false, and `out` untouched, when
// there is none.
bool replaceLoneSurrogates(std::string_view text, std::string& out);

// How many JSON texts have been read (by readJson and normaliseJson), counted for the tests
// that show a body is read once however often its fields are.
std::uint64_t jsonTextsRead();

// What the read of a text kept of the fast reader's document: its tape and strings, cut to what
// the text needs, in one block (a body arrives with every message, and is held as long as the
// module holds it: one allocation, not one per part).
class KeptDocument {
public:
    KeptDocument() = default;
    ~KeptDocument() { release(); }
    KeptDocument(const KeptDocument&) = delete;
    KeptDocument& operator=(const KeptDocument&) = delete;
    // The document, or null when none was kept.
    const simdjson::dom::document* get() const { return block_ ? &document_ : nullptr; }
    // The bytes of the block.
    std::size_t bytes() const { return words_ * sizeof(std::uint64_t); }
    // The block: the tape's words first, then the strings.
    const std::uint64_t* block() const { return block_.get(); }
    std::size_t words() const { return words_; }
    std::size_t tapeWords() const { return tapeWords_; }
    // Copies what `read` (a parser's document, just read) holds.
    void keep(const simdjson::dom::document& read);

private:
    void release();
    simdjson::dom::document document_;  // its buffers point into block_, and are let go of, not freed
    std::unique_ptr<std::uint64_t[]> block_;
    std::size_t words_ = 0, tapeWords_ = 0;
};

// Reads `text` once: appends it, without its whitespace, to `out` as normaliseJson does, and keeps
// what was read: the fast reader's document in `document`, or, for the rare text the fast reader
// does not take, nlohmann-json's value in `value`. A lone surrogate escape reads as U+FFFD, and
// `out` holds "\ufffd" in its place.
bool readJson(std::string_view text, std::string& out, KeptDocument* document, nlohmann::json* value,
              std::string& error);

// Appends `text`, without its whitespace, to `out`. Returns false with the reason in `error` when
// the text is not JSON or is nested deeper than kMaxJsonDepth, leaving `out` as it was. The rare
// valid text simdjson does not take (an integer beyond 64 bits) is read by nlohmann-json and
// appended as it writes it, and then `value` (when given) receives what it read; otherwise
// `value` is left alone.
bool normaliseJson(std::string_view text, std::string& out, nlohmann::json* value, std::string& error);

// Appends `value` as value.dump() writes it. Throws what dump() throws (a string that is not
// UTF-8: nlohmann::json::type_error) and std::invalid_argument for a value nested deeper than
// kMaxJsonDepth; `out` is then as it was.
void appendJson(const nlohmann::json& value, std::vector<std::uint8_t>& out);
void appendJson(const nlohmann::json& value, std::string& out);

}  // namespace hm::pomelo
