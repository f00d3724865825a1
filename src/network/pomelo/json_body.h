// The body of a response or a push as the session hands it on, or of a request the module sends:
// its JSON text (the server's or the module's, less whitespace: see json_text.h), which goes on
// as it is, what the one read of that text kept (the fast reader's document, which the module's
// field reads use: see body_value.h), and the JSON value, built from the document only when
// native code (or a route's proto) first asks for it. A body read from JSON text has its text and
// document at once; one decoded from protobuf has its value at once and its text when asked.
// Copies share one body, and either side may be asked for from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "network/pomelo/json_text.h"

namespace hm::pomelo {

class JsonBody {
public:
    using Json = nlohmann::json;

    // An empty object.
    JsonBody();
    JsonBody(Json value);  // NOLINT: a value stands wherever a body is expected

    // Reads a body's JSON text, once. Returns false with the reason ("not JSON", "nested deeper
    // than 1024 levels") in `error`.
    static bool read(std::string_view text, JsonBody& out, std::string& error);

    // The text: the server's, less whitespace, or value().dump() for a body decoded from protobuf.
    const std::string& text() const;
    const Json& value() const;
    // What the read of the text kept: the fast reader's document, or null (the empty object, a
    // body made from a value, or the rare text nlohmann-json read, whose value is there at once).
    const simdjson::dom::document* document() const { return state_ ? state_->document.get() : nullptr; }
    // The same, as the block it was kept in (null when there is no document).
    const KeptDocument* kept() const { return document() ? &state_->document : nullptr; }
    // Keeps the body's parts alive for whoever holds a part of it.
    std::shared_ptr<const void> keep() const { return state_; }
    // Whether the body holds its text from the start (read from text, or the empty object), so
    // that text() costs nothing; a body made from a value would have to write it first.
    bool fromText() const { return !state_ || state_->fromText; }
    // The bytes a body read from text holds: its text and what its read kept (0 for any other).
    std::size_t textBytes() const {
        return state_ && state_->fromText ? state_->text.size() + state_->document.bytes() : 0;
    }
    operator const Json&() const { return value(); }  // NOLINT: lets a callback take the value

private:
    // What is there from the start is marked ready before the state is shared; what is made
    // when first asked for is made once (a body arrives with every message, and is held as long
    // as the module holds it: its state is kept small, so that making and letting go of one
    // costs no more than its parts).
    struct State {
        std::once_flag textMade, valueMade;
        bool textReady = false, valueReady = false;  // set before the state is shared, never changed
        bool fromText = false;                       // set before the state is shared, never changed
        std::string text;
        Json value;
        KeptDocument document;  // set before sharing, never changed
    };
    std::shared_ptr<State> state_;  // null: an empty object
};

}  // namespace hm::pomelo
