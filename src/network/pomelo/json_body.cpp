#include "network/pomelo/json_body.h"

#include <simdjson.h>

#include "network/pomelo/body_value.h"
#include "network/pomelo/json_text.h"

namespace hm::pomelo {

namespace {

void done() {}

}  // namespace

JsonBody::JsonBody() = default;

JsonBody::JsonBody(Json value) : state_(std::make_shared<State>()) {
    state_->value = std::move(value);
    std::call_once(state_->valueOnce, done);
}

bool JsonBody::read(std::string_view text, JsonBody& out, std::string& error) {
    auto s = std::make_shared<State>();
    Json read(Json::value_t::discarded);
    if (!readJson(text, s->text, &s->document, &read, error)) return false;
    std::call_once(s->textOnce, done);
    s->fromText = true;
    if (!read.is_discarded()) {
        s->value = std::move(read);
        std::call_once(s->valueOnce, done);
    }
    out.state_ = std::move(s);
    return true;
}

const std::string& JsonBody::text() const {
    static const std::string empty = "{}";
    if (!state_) return empty;
    std::call_once(state_->textOnce, [s = state_.get()] { s->text = s->value.dump(); });
    return state_->text;
}

const JsonBody::Json& JsonBody::value() const {
    static const Json empty = Json::object();
    if (!state_) return empty;
    // Built from what the read kept: the text is not read again.
    std::call_once(state_->valueOnce, [this] { state_->value = BodyValue(*this).toJson(); });
    return state_->value;
}

}  // namespace hm::pomelo
