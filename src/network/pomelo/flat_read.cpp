#include "network/pomelo/flat_read.h"

#include <cstring>
#include <string>

#include "network/pomelo/json_text.h"

namespace hm::pomelo {

namespace {

using simdjson::internal::JSON_VALUE_MASK;

// The header: the tape's words and the text's bytes in the first word, the strings' words in the
// second.
constexpr std::size_t kHeaderWords = 2;

std::size_t wordsFor(std::size_t bytes) { return (bytes + 7) / 8; }
char typeOf(std::uint64_t word) { return static_cast<char>(word >> 56); }

}  // namespace

std::size_t flatReadWords(const JsonBody& body) {
    const KeptDocument* kept = body.kept();
    if (!kept) return 0;
    return kHeaderWords + kept->words() + wordsFor(body.text().size());
}

void writeFlatRead(const JsonBody& body, std::uint64_t* out) {
    const KeptDocument& kept = *body.kept();
    const std::string& text = body.text();
    out[0] = kept.tapeWords() | (static_cast<std::uint64_t>(text.size()) << 32);
    out[1] = kept.words() - kept.tapeWords();
    std::memcpy(out + kHeaderWords, kept.block(), kept.words() * sizeof *out);
    std::uint64_t* textAt = out + kHeaderWords + kept.words();
    if (!text.empty()) textAt[wordsFor(text.size()) - 1] = 0;  // the last word's unused bytes
    std::memcpy(textAt, text.data(), text.size());
}

FlatRead::FlatRead(const std::uint64_t* block, std::size_t words) {
    if (!block || words < kHeaderWords) return;
    std::size_t tapeWords = static_cast<std::uint32_t>(block[0]), textBytes = block[0] >> 32;
    std::uint64_t stringWords = block[1];
    if (tapeWords < 3 || stringWords > words || kHeaderWords + tapeWords + stringWords + wordsFor(textBytes) != words)
        return;
    const std::uint64_t* tape = block + kHeaderWords;
    // A tape opens and closes with its root, the first word naming where it ends.
    if (typeOf(tape[0]) != 'r' || (tape[0] & JSON_VALUE_MASK) != tapeWords || typeOf(tape[tapeWords - 1]) != 'r')
        return;
    // The reader never writes through a document it only reads from.
    document_.tape.reset(const_cast<std::uint64_t*>(tape));
    document_.string_buf.reset(reinterpret_cast<std::uint8_t*>(const_cast<std::uint64_t*>(tape + tapeWords)));
    tapeWords_ = tapeWords;
    text_ = std::string_view(reinterpret_cast<const char*>(tape + tapeWords + stringWords), textBytes);
}

FlatRead::FlatRead(const JsonBody& body) {
    const KeptDocument* kept = body.kept();
    if (!kept) return;
    // The reader never writes through a document it only reads from.
    auto* tape = const_cast<std::uint64_t*>(kept->block());
    document_.tape.reset(tape);
    document_.string_buf.reset(reinterpret_cast<std::uint8_t*>(tape + kept->tapeWords()));
    tapeWords_ = kept->tapeWords();
    text_ = body.text();
}

FlatRead::~FlatRead() {
    (void)document_.tape.release();
    (void)document_.string_buf.release();
}

BodyValue FlatRead::at(std::uint64_t place) const {
    if (tapeWords_ == 0 || place < kRoot || place >= tapeWords_) return {};
    std::size_t index = static_cast<std::size_t>(place - 1);
    const std::uint64_t word = document_.tape[index];
    if (place != kRoot && (typeOf(word) != '{' || static_cast<std::uint32_t>(word) >= tapeWords_)) return {};
    return BodyValue::onTape(document_, index);
}

}  // namespace hm::pomelo
