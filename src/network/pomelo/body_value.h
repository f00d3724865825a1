// A value inside a message body, read where it lies: the body itself or a member or item of it,
// over the document that the one read of the body's text kept (or over the value of a body that
// came as protobuf). The module's field reads go through here, so that no read parses the body
// again; what a read gives is what nlohmann-json gave when it parsed the whole text (the last of
// repeated keys, numbers and texts of structured values as dump() writes them).
#pragma once

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "network/pomelo/json_body.h"

namespace hm::pomelo {

class BodyValue {
public:
    using Json = nlohmann::json;

    BodyValue() = default;  // nothing: a missing member
    explicit BodyValue(const JsonBody& body);
    // The value at `index` of a document's tape, which its holder keeps alive while the value is
    // read (the caller has checked that a value starts there).
    static BodyValue onTape(const simdjson::dom::document& document, std::size_t index);

    bool exists() const { return json_ || element_; }
    bool isObject() const;
    // The value of `key` when this is an object holding it (the last, where a key repeats);
    // nothing otherwise.
    BodyValue member(std::string_view key) const;
    // A text value, as it is; nothing for any other value.
    std::optional<std::string_view> string() const;
    // An integer value (one of 64 bits, signed or not, as both readers hold it); nothing otherwise.
    std::optional<std::int64_t> integer() const;
    // Calls `f` for each item when this is an array; false when it is not.
    bool forEachItem(const std::function<void(const BodyValue&)>& f) const;
    // The value as JSON text, as nlohmann-json's dump() writes it.
    std::string dump() const;
    // The value as nlohmann-json reads its text.
    Json toJson() const;
    // Where the value lies in its body: the same number for the same value of the same body, and
    // different ones for different values (0: nothing).
    std::uint64_t place() const;

private:
    std::shared_ptr<const void> keep_;      // the body the value lies in
    const Json* json_ = nullptr;            // in a body's value, or
    std::optional<simdjson::dom::element> element_;  // in its document
};

}  // namespace hm::pomelo
