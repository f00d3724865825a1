// The body of a response or a push as the session hands it on, or of a request the module sends:
// its JSON text (the server's or the module's, less whitespace: see json_text.h), which goes on
// as it is, and the JSON value, built from that text only when native code (or a route's proto)
// first asks for it. A body read from JSON text has its text at once; one decoded from protobuf
// has its value at once and its text when asked. Copies share one body, and either side may be
// asked for from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace hm::pomelo {

class JsonBody {
public:
    using Json = nlohmann::json;

    // An empty object.
    JsonBody();
    JsonBody(Json value);  // NOLINT: a value stands wherever a body is expected

    // Reads a body's JSON text. Returns false with the reason ("not JSON", "nested deeper than
    // 1024 levels") in `error`.
    static bool read(std::string_view text, JsonBody& out, std::string& error);

    // The text: the server's, less whitespace, or value().dump() for a body decoded from protobuf.
    const std::string& text() const;
    const Json& value() const;
    // Whether the body holds its text from the start (read from text, or the empty object), so
    // that text() costs nothing; a body made from a value would have to write it first.
    bool fromText() const { return !state_ || state_->fromText; }
    operator const Json&() const { return value(); }  // NOLINT: lets a callback take the value

private:
    struct State {
        std::once_flag textOnce, valueOnce;
        std::string text;
        Json value;
        bool fromText = false;  // set before the state is shared, never changed
    };
    std::shared_ptr<State> state_;  // null: an empty object
};

}  // namespace hm::pomelo
