// A body's read as one block of 64-bit words that can live in memory the host does not own (the
// script runtime's heap holds it for the module's objects, so the runtime's collector lets go of
// it with them): a header, the fast reader's tape and strings, and the body's text. A view reads
// from such a block after checking that its parts fit it; a block that is not one reads as nothing.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "network/pomelo/body_value.h"
#include "network/pomelo/json_body.h"

namespace hm::pomelo {

// The words a block of `body`'s read takes: 0 for a body without a document (see JsonBody).
std::size_t flatReadWords(const JsonBody& body);
// Writes the block of `body`'s read into `out`, which holds flatReadWords(body) words.
void writeFlatRead(const JsonBody& body, std::uint64_t* out);

class FlatRead {
public:
    // A view of the block of `words` words at `block` (null: nothing), valid while the block is.
    FlatRead(const std::uint64_t* block, std::size_t words);
    explicit FlatRead(std::pair<const std::uint64_t*, std::size_t> block) : FlatRead(block.first, block.second) {}
    // A view of a body's own read, as its block would hold it (nothing for a body without a
    // document), valid while the body is.
    explicit FlatRead(const JsonBody& body);
    ~FlatRead();
    FlatRead(const FlatRead&) = delete;
    FlatRead& operator=(const FlatRead&) = delete;

    // The place (BodyValue::place) of the body itself: the value a module's body object reads.
    static constexpr std::uint64_t kRoot = 2;
    // The value at `place` when that is the body itself or an object inside it; nothing for a
    // place that is neither (or a block that is not one).
    BodyValue at(std::uint64_t place) const;
    // Whether the block is one.
    bool valid() const { return tapeWords_ != 0; }
    // The body's text, less whitespace; empty for a block that is not one.
    std::string_view text() const { return text_; }

private:
    simdjson::dom::document document_;  // its buffers point into the block, and are let go of, not freed
    std::size_t tapeWords_ = 0;         // 0: the block is not one
    std::string_view text_;
};

}  // namespace hm::pomelo
