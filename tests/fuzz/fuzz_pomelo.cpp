// Fuzz target: bytes from a game server, through the package reader, the message decoder (with
// and without a route dictionary), the handshake and kick parsers, and the body reader of the
// session codec, checked against nlohmann-json: it must refuse what nlohmann-json refuses, pass
// on a text that nlohmann-json reads as the same value, and write values as dump() does. The
// same bytes as a module's request text: taken exactly when nlohmann-json reads a JSON object
// no deeper than the limit, and sent in a package whose body nlohmann-json reads as that object.
// A lone surrogate escape reads as U+FFFD, so the texts are compared with "\ufffd" in its place.
// The module's field reads of a body (the read path of its JsonObject) give what nlohmann-json's
// value of the whole text holds, and the body is read once; so do the reads from the block the
// module's object holds or from the body as such a block would hold it (a body without a
// document has its text read for it), and a block cut short reads as nothing.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "network/pomelo/body_value.h"
#include "network/pomelo/codec.h"
#include "network/pomelo/flat_read.h"
#include "network/pomelo/json_body.h"
#include "network/pomelo/json_text.h"
#include "network/pomelo/session_codec.h"

namespace {

using Json = nlohmann::json;

// The module's reads of a body against nlohmann-json's value of the whole text: each member by
// key (as text, as integer, as texts of a list) and each object inside, a few levels down.
void checkReads(const hm::pomelo::BodyValue& ours, const Json& theirs, int depth) {
    using hm::pomelo::BodyValue;
    if (ours.isObject() != theirs.is_object()) std::abort();
    if (ours.toJson() != theirs || ours.dump() != theirs.dump()) std::abort();
    if (!theirs.is_object()) return;
    if (ours.member("\x01 no such key").exists()) std::abort();
    for (const auto& [key, value] : theirs.items()) {
        BodyValue m = ours.member(key);
        if (!m.exists()) std::abort();
        auto s = m.string();
        if (s.has_value() != value.is_string() || (s && *s != value.get_ref<const std::string&>())) std::abort();
        auto n = m.integer();
        if (n.has_value() != value.is_number_integer()) std::abort();
        if (n && static_cast<int>(*n) != value.get<int>()) std::abort();
        if (m.dump() != value.dump()) std::abort();
        std::vector<Json> items;
        bool list = m.forEachItem([&](const BodyValue& item) { items.push_back(item.toJson()); });
        if (list != value.is_array() || (list && Json(items) != value)) std::abort();
        if (depth < 3 && value.is_object()) checkReads(m, value, depth + 1);
    }
}

void checkFlatRead(const hm::pomelo::JsonBody& body, const Json& theirs) {
    using namespace hm::pomelo;
    JsonBody again;
    std::string error;
    const JsonBody& readable = body.kept() ? body : again;
    if (!body.kept() && !JsonBody::read(body.text(), again, error)) std::abort();
    std::vector<std::uint64_t> block(flatReadWords(readable));
    if (block.empty()) std::abort();
    writeFlatRead(readable, block.data());
    FlatRead view(block.data(), block.size());
    if (!view.valid() || view.text() != readable.text()) std::abort();
    BodyValue root = view.at(FlatRead::kRoot);
    checkReads(root, theirs, 0);
    if (theirs.is_object())
        for (const auto& [key, value] : theirs.items()) {
            BodyValue m = root.member(key);
            BodyValue there = view.at(m.place());
            if (there.exists() != value.is_object() || (value.is_object() && there.toJson() != value)) std::abort();
        }
    if (FlatRead(block.data(), block.size() - 1).valid()) std::abort();
    // A large body's objects read from the body itself, as its block would hold it.
    FlatRead own(readable);
    if (!own.valid() || own.text() != readable.text()) std::abort();
    checkReads(own.at(FlatRead::kRoot), theirs, 0);
}

void checkBody(std::string_view text) {
    using namespace hm::pomelo;
    std::string out, error;
    Json read(Json::value_t::discarded);
    bool ok = normaliseJson(text, out, &read, error);
    if (!ok && error != "not JSON") return;  // too deep: nlohmann-json would read it, by design not we
    // A lone surrogate reads as U+FFFD: as nlohmann-json reads the text with "\ufffd" in its place.
    std::string mended;
    Json theirs = Json::parse(replaceLoneSurrogates(text, mended) ? std::string_view(mended) : text, nullptr, false);
    if (ok != !theirs.is_discarded()) std::abort();
    if (!ok) return;
    if (Json::parse(out, nullptr, false) != theirs) std::abort();
    if (!read.is_discarded() && read != theirs) std::abort();
    std::string written;
    appendJson(theirs, written);
    if (written != theirs.dump()) std::abort();
    // The body read once, and the module's reads of it from what that read kept.
    JsonBody body;
    std::uint64_t before = jsonTextsRead();
    if (!JsonBody::read(text, body, error) || body.text() != out) std::abort();
    checkReads(BodyValue(body), theirs, 0);
    if (body.value() != theirs || jsonTextsRead() != before + 1) std::abort();
    checkFlatRead(body, theirs);
}

// As the session's script binding takes a request's text: read, and an object when it opens
// with a brace (a text read has no whitespace left in front).
void checkRequest(const hm::pomelo::SessionCodec& codec, std::string_view text) {
    using namespace hm::pomelo;
    JsonBody body;
    std::string error;
    bool taken = JsonBody::read(text, body, error) && body.text().front() == '{';
    std::string mended;
    Json theirs = Json::parse(replaceLoneSurrogates(text, mended) ? std::string_view(mended) : text, nullptr, false);
    if (taken != (theirs.is_object() && !nestedTooDeep(theirs))) std::abort();
    if (!taken) return;
    Bytes sent;
    try {
        sent = codec.encode(MessageType::Request, 1, "room.say", body);
    } catch (const std::invalid_argument&) {
        if (body.text().size() <= kMaxBody - kMaxMessageHead) std::abort();  // only too long may fail
        return;
    }
    PackageReader reader;
    reader.feed(sent.data(), sent.size());
    auto p = reader.next();
    if (!p || p->type != PackageType::Data || reader.next()) std::abort();
    Decoded d = decodeMessage(p->body, &codec.dictionary());
    if (!d.message || d.message->id != 1 || d.message->route != "room.say") std::abort();
    if (d.message->body != body.text() || Json::parse(d.message->body, nullptr, false) != theirs) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hm::pomelo;
    RouteDictionary dict;
    dict.codes["onChat"] = 1;
    dict.routes[1] = "onChat";
    SessionCodec codec(dict);
    PackageReader reader;
    std::size_t half = size / 2;
    reader.feed(data, half);
    reader.feed(data + half, size - half);
    while (auto p = reader.next()) {
        if (p->type == PackageType::Handshake) parseHandshake(p->body);
        if (p->type == PackageType::Kick) parseKick(p->body);
        if (p->type == PackageType::Data) {
            Decoded d = decodeMessage(p->body, &dict);
            if (d.message) {
                JsonBody body;
                std::string error;
                if (codec.decodeBody(d.message->route, d.message->body, body, error)) (void)body.value();
            }
            decodeMessage(p->body, nullptr);
        }
    }
    decodeMessage(std::string_view(reinterpret_cast<const char*>(data), size), &dict);
    checkBody(std::string_view(reinterpret_cast<const char*>(data), size));
    checkRequest(codec, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
