// Message bodies as JSON text: a text from the server (or the module) is read with simdjson and
// goes on as it came, without the whitespace between its tokens; a JSON value is written by
// nlohmann-json's own writer straight into the package being built.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hm::pomelo {

// Deeper bodies are refused both ways: copying or writing such a value recurses once per level,
// and a server's (or a script's) few hundred kilobytes of brackets would overflow the stack.
constexpr std::size_t kMaxJsonDepth = 1024;

// Whether a value is nested deeper than kMaxJsonDepth (walked without recursion).
bool nestedTooDeep(const nlohmann::json& value);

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
