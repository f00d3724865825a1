#include "network/pomelo/json_body.h"

#include <simdjson.h>

#include "network/pomelo/body_value.h"
#include "network/pomelo/json_text.h"

namespace hm::pomelo {

JsonBody::JsonBody() = default;

JsonBody::JsonBody(Json value) : state_(std::make_shared<State>()) {
    state_->value = std::move(value);
    state_->valueReady.store(true, std::memory_order_relaxed);
}

bool JsonBody::read(std::string_view text, JsonBody& out, std::string& error) {
    auto s = std::make_shared<State>();
    Json read(Json::value_t::discarded);
    if (!readJson(text, s->text, &s->document, &read, error)) return false;
    s->textReady.store(true, std::memory_order_relaxed);
    s->fromText = true;
    if (!read.is_discarded()) {
        s->value = std::move(read);
        s->valueReady.store(true, std::memory_order_relaxed);
    }
    out.state_ = std::move(s);
    return true;
}

const std::string& JsonBody::text() const {
    static const std::string empty = "{}";
    if (!state_) return empty;
    State& s = *state_;
    if (!s.textReady.load(std::memory_order_acquire)) {
        std::lock_guard lock(s.lock);
        if (!s.textReady.load(std::memory_order_relaxed)) {
            s.text = value().dump();
            s.textReady.store(true, std::memory_order_release);
        }
    }
    return s.text;
}

const JsonBody::Json& JsonBody::value() const {
    static const Json empty = Json::object();
    if (!state_) return empty;
    State& s = *state_;
    if (!s.valueReady.load(std::memory_order_acquire)) {
        std::lock_guard lock(s.lock);
        if (!s.valueReady.load(std::memory_order_relaxed)) {
            s.value = BodyValue(*this).toJson();  // from what the read kept: the text is not read again
            s.valueReady.store(true, std::memory_order_release);
        }
    }
    return s.value;
}

}  // namespace hm::pomelo
