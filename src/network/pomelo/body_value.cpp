#include "network/pomelo/body_value.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace hm::pomelo {

namespace {

using Element = simdjson::dom::element;

// The element as what its type says it is (the caller has looked at the type).
template <class T>
T as(const Element& e) {
    T out{};
    if (e.get(out) != simdjson::SUCCESS) return T{};
    return out;
}
using Json = nlohmann::json;

// As nlohmann-json holds what it reads: a number without sign as unsigned, a negative one as
// signed, objects keyed in order with the last of repeated keys. Walked with a list of its own:
// bodies are up to 1024 levels deep, and each level here would be a frame.
Json toJson(Element root) {
    struct Open {
        Element element;
        Json* into;
    };
    Json out;
    std::vector<Open> pending{{root, &out}};
    while (!pending.empty()) {
        Open o = pending.back();
        pending.pop_back();
        switch (o.element.type()) {
            case simdjson::dom::element_type::OBJECT: {
                *o.into = Json::object();
                std::size_t first = pending.size();
                for (auto field : as<simdjson::dom::object>(o.element))
                    pending.push_back({field.value, &(*o.into)[std::string(field.key)]});
                // Taken from the end of the list: reversed, the fields are filled in their order,
                // so that of a repeated key the last one's value stays.
                std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
                break;
            }
            case simdjson::dom::element_type::ARRAY: {
                *o.into = Json::array();
                auto items = as<simdjson::dom::array>(o.element);
                o.into->get_ref<Json::array_t&>().resize(items.size());
                std::size_t i = 0;
                for (auto item : items) pending.push_back({item, &(*o.into)[i++]});
                break;
            }
            case simdjson::dom::element_type::STRING:
                *o.into = std::string(as<std::string_view>(o.element));
                break;
            case simdjson::dom::element_type::INT64: {
                std::int64_t v = as<std::int64_t>(o.element);
                if (v >= 0)
                    *o.into = static_cast<std::uint64_t>(v);
                else
                    *o.into = v;
                break;
            }
            case simdjson::dom::element_type::UINT64: *o.into = as<std::uint64_t>(o.element); break;
            case simdjson::dom::element_type::DOUBLE: *o.into = as<double>(o.element); break;
            case simdjson::dom::element_type::BOOL: *o.into = as<bool>(o.element); break;
            case simdjson::dom::element_type::NULL_VALUE: *o.into = nullptr; break;
        }
    }
    return out;
}

}  // namespace

BodyValue::BodyValue(const JsonBody& body) {
    if (const simdjson::dom::document* doc = body.document()) {
        keep_ = body.keep();
        element_ = doc->root();
    } else {
        keep_ = body.keep();
        json_ = &body.value();
    }
}

// An element is its document and its place on that document's tape; the reader gives no other
// way to tell two of them apart, or to name one by its place.
namespace {
struct TapeRef {
    const void* document;
    std::size_t index;
};
static_assert(std::is_trivially_copyable_v<Element> && sizeof(Element) == sizeof(TapeRef));
}  // namespace

BodyValue BodyValue::onTape(const simdjson::dom::document& document, std::size_t index) {
    BodyValue out;
    TapeRef at{&document, index};
    Element e;
    std::memcpy(static_cast<void*>(&e), &at, sizeof at);
    out.element_ = e;
    return out;
}

bool BodyValue::isObject() const {
    if (json_) return json_->is_object();
    return element_ && element_->is_object();
}

BodyValue BodyValue::member(std::string_view key) const {
    BodyValue out;
    if (json_) {
        if (!json_->is_object()) return out;
        auto it = json_->find(key);
        if (it == json_->end()) return out;
        out.keep_ = keep_;
        out.json_ = &*it;
        return out;
    }
    if (!element_ || !element_->is_object()) return out;
    // Every field is looked at: where a key repeats, nlohmann-json kept the last.
    for (auto field : as<simdjson::dom::object>(*element_))
        if (field.key == key) out.element_ = field.value;
    if (out.element_) out.keep_ = keep_;
    return out;
}

std::optional<std::string_view> BodyValue::string() const {
    if (json_) {
        if (!json_->is_string()) return std::nullopt;
        return std::string_view(json_->get_ref<const std::string&>());
    }
    if (!element_ || !element_->is_string()) return std::nullopt;
    return as<std::string_view>(*element_);
}

std::optional<std::int64_t> BodyValue::integer() const {
    if (json_) {
        if (json_->is_number_unsigned()) return static_cast<std::int64_t>(json_->get<std::uint64_t>());
        if (json_->is_number_integer()) return json_->get<std::int64_t>();
        return std::nullopt;
    }
    if (!element_) return std::nullopt;
    if (element_->is_int64()) return as<std::int64_t>(*element_);
    if (element_->is_uint64()) return static_cast<std::int64_t>(as<std::uint64_t>(*element_));
    return std::nullopt;
}

bool BodyValue::forEachItem(const std::function<void(const BodyValue&)>& f) const {
    BodyValue item;
    item.keep_ = keep_;
    if (json_) {
        if (!json_->is_array()) return false;
        for (const auto& v : *json_) {
            item.json_ = &v;
            f(item);
        }
        return true;
    }
    if (!element_ || !element_->is_array()) return false;
    for (auto v : as<simdjson::dom::array>(*element_)) {
        item.element_ = v;
        f(item);
    }
    return true;
}

std::string BodyValue::dump() const {
    if (json_) return json_->dump();
    if (!element_) return "null";
    switch (element_->type()) {
        case simdjson::dom::element_type::INT64: return std::to_string(as<std::int64_t>(*element_));
        case simdjson::dom::element_type::UINT64: return std::to_string(as<std::uint64_t>(*element_));
        case simdjson::dom::element_type::BOOL: return as<bool>(*element_) ? "true" : "false";
        case simdjson::dom::element_type::NULL_VALUE: return "null";
        default: return toJson().dump();
    }
}

BodyValue::Json BodyValue::toJson() const {
    if (json_) return *json_;
    if (!element_) return Json();
    return pomelo::toJson(*element_);
}

std::uint64_t BodyValue::place() const {
    if (json_) return reinterpret_cast<std::uintptr_t>(json_);
    if (!element_) return 0;
    TapeRef at;
    std::memcpy(&at, &*element_, sizeof at);
    return at.index + 1;
}

}  // namespace hm::pomelo
