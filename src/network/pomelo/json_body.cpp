/*
 * Holds a message body as text, as a value, or as both, making the missing side on first request.
 * A state starts with its text or its value ready, so text() and value() never wait on each other
 * in a circle.
 */
#include "network/pomelo/json_body.h"

#include <simdjson.h>

#include "network/pomelo/body_value.h"
#include "network/pomelo/json_text.h"

namespace hm::pomelo {

JsonBody::JsonBody() = default;

JsonBody::JsonBody(Json value) : state_(std::make_shared<State>()) {
    state_->value = std::move(value);
    state_->valueReady = true;
}

bool JsonBody::read(std::string_view text, JsonBody& out, std::string& error) {
    auto s = std::make_shared<State>();
    // Stays discarded unless the fallback reader fills it, which tells a value that was read from
    // none.
    Json read(Json::value_t::discarded);
    if (!readJson(text, s->text, &s->document, &read, error)) return false;
    s->textReady = true;
    s->fromText = true;
    if (!read.is_discarded()) {
        s->value = std::move(read);
        s->valueReady = true;
    }
    out.state_ = std::move(s);
    return true;
}

const std::string& JsonBody::text() const {
    static const std::string empty = "{}";
    if (!state_) return empty;
    State& s = *state_;
    // textReady stays false here; call_once makes later callers wait for, then reuse, the one
    // result.
    if (!s.textReady) std::call_once(s.textMade, [&] { s.text = value().dump(); });
    return s.text;
}

const JsonBody::Json& JsonBody::value() const {
    static const Json empty = Json::object();
    if (!state_) return empty;
    State& s = *state_;
    // From what the read kept: the text is not read again.
    if (!s.valueReady) std::call_once(s.valueMade, [&] { s.value = BodyValue(*this).toJson(); });
    return s.value;
}

}  // namespace hm::pomelo
