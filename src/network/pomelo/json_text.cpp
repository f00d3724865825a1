#include "network/pomelo/json_text.h"

#include <simdjson.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace hm::pomelo {

namespace {

using Json = nlohmann::json;

// nlohmann-json's own writer, writing straight into the buffer being built.
template <class Buffer>
class BufferOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit BufferOutput(Buffer& b) : b_(b) {}
    void write_character(char c) override { b_.push_back(static_cast<typename Buffer::value_type>(c)); }
    void write_characters(const char* s, std::size_t n) override {
        const auto* p = reinterpret_cast<const typename Buffer::value_type*>(s);
        b_.insert(b_.end(), p, p + n);
    }

private:
    Buffer& b_;
};

}  // namespace

// Walked with a list of its own, not by recursion, since the values checked here are the ones
// too deep to recurse through.
bool nestedTooDeep(const Json& value) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        if (depth >= kMaxJsonDepth) return true;
        for (const auto& item : *v) pending.push_back({&item, depth + 1});
    }
    return false;
}

namespace {

template <class Buffer>
void append(const Json& value, Buffer& out) {
    if (nestedTooDeep(value))
        throw std::invalid_argument("the value is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    const std::size_t mark = out.size();
    try {
        nlohmann::detail::serializer<Json> writer(std::make_shared<BufferOutput<Buffer>>(out), ' ');
        writer.dump(value, false, false, 0);
    } catch (...) {
        out.resize(mark);  // a string that is not UTF-8: what dump() throws, and nothing written
        throw;
    }
}

// Texts up to this size are read by the thread's own parser, which keeps its buffers between
// messages; a larger one gets a parser of its own, so its buffers go with it.
constexpr std::size_t kKeptParserBytes = 1u << 20;

}  // namespace

bool normaliseJson(std::string_view text, std::string& out, Json* value, std::string& error) {
    static_assert(kMaxJsonDepth == simdjson::DEFAULT_MAX_DEPTH, "the reader's depth limit is ours");
    thread_local simdjson::dom::parser kept;
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &kept;
    if (text.size() > kKeptParserBytes) parser = (own = std::make_unique<simdjson::dom::parser>()).get();
    simdjson::dom::element root;
    auto code = parser->parse(text.data(), text.size(), true).get(root);
    if (code == simdjson::SUCCESS) {
        // A valid text goes on as it came, without the whitespace between its tokens.
        const std::size_t mark = out.size();
        out.resize(mark + text.size());
        std::size_t written = 0;
        if (simdjson::minify(text.data(), text.size(), out.data() + mark, written) != simdjson::SUCCESS) {
            out.resize(mark);
            error = "not JSON";
            return false;
        }
        out.resize(mark + written);
        return true;
    }
    if (code == simdjson::DEPTH_ERROR) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    // The rare valid text the fast reader does not take (an integer beyond 64 bits).
    auto j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return false;
    }
    if (nestedTooDeep(j)) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    out += j.dump();  // the text was read, so its strings are UTF-8
    if (value) *value = std::move(j);
    return true;
}

void appendJson(const Json& value, std::vector<std::uint8_t>& out) { append(value, out); }
void appendJson(const Json& value, std::string& out) { append(value, out); }

}  // namespace hm::pomelo
